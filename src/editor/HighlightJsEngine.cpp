// The JavaScriptCore side of the highlighter: one context, the bundled
// highlight.js evaluated once, and one function called per code segment.
#include <jsc/jsc.h>

#include "editor/HighlightJsEngine.h"
#include "platform/MemoryPolicy.h"

#include <QFile>
#include <QtGlobal>

#include <mutex>

static void initHighlightJsResources()
{
    Q_INIT_RESOURCE(highlightjs);
}

// highlight.js spends its time in regular expressions, which keep their own
// compiler. The optimising script compilers don't make it faster and hold
// about 12 MB of a 10,000-snippet library's idle memory, so they stay off.
// Its heap is sized as on a machine of 64 MB: the script keeps little between
// calls, and a heap sized for the real machine's memory kept about 7 MB of
// garbage after the first window of previews, without coloring any faster.
// The options must be set before the process's first context.
static void setScriptEngineOptions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jsc_options_set_boolean(JSC_OPTIONS_USE_DFG, FALSE);
        jsc_options_set_boolean(JSC_OPTIONS_USE_FTL, FALSE);
        jsc_options_set_size("forceRAMSize", gsize(64) * 1024 * 1024);
    });
}

struct HighlightJsEngine::Impl {
    JSCContext* context = nullptr;
    JSCValue* function = nullptr;

    ~Impl()
    {
        if (function)
            g_object_unref(function);
        if (context)
            g_object_unref(context);
    }
};

HighlightJsEngine::HighlightJsEngine() : d(std::make_unique<Impl>())
{
    initHighlightJsResources();
    QFile file(QStringLiteral(":/highlightjs/highlight-bundle.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("highlighter: the bundled highlight.js is missing");
        return;
    }
    const QByteArray script = file.readAll();
    setScriptEngineOptions();
    d->context = jsc_context_new();
    JSCValue* result = jsc_context_evaluate_with_source_uri(
        d->context, script.constData(), script.size(), "qrc:/highlightjs/highlight-bundle.js", 1);
    if (result)
        g_object_unref(result);
    if (JSCException* exception = jsc_context_get_exception(d->context)) {
        qWarning("highlighter: highlight.js failed to load: %s",
                 jsc_exception_get_message(exception));
        jsc_context_clear_exception(d->context);
        return;
    }
    JSCValue* function = jsc_context_get_value(d->context, "quilloryHighlight");
    if (function && jsc_value_is_function(function))
        d->function = function;
    else if (function)
        g_object_unref(function);
}

HighlightJsEngine::~HighlightJsEngine() = default;

void HighlightJsEngine::releaseCode()
{
    MemoryPolicy::releaseLibraryCode(reinterpret_cast<const void*>(&jsc_context_new));
}

bool HighlightJsEngine::isReady() const
{
    return d->function != nullptr;
}

std::optional<QString> HighlightJsEngine::highlightHtml(const QString& code,
                                                        const QString& language)
{
    if (!d->function || code.size() > maxCodeLength)
        return std::nullopt;
    const QByteArray codeBytes = code.toUtf8();
    const QByteArray languageBytes = language.toUtf8();
    GBytes* codeData = g_bytes_new(codeBytes.constData(), gsize(codeBytes.size()));
    GBytes* languageData = g_bytes_new(languageBytes.constData(), gsize(languageBytes.size()));
    JSCValue* codeValue = jsc_value_new_string_from_bytes(d->context, codeData);
    JSCValue* languageValue = jsc_value_new_string_from_bytes(d->context, languageData);
    g_bytes_unref(codeData);
    g_bytes_unref(languageData);
    JSCValue* result = jsc_value_function_call(d->function, JSC_TYPE_VALUE, codeValue,
                                               JSC_TYPE_VALUE, languageValue, G_TYPE_NONE);
    g_object_unref(codeValue);
    g_object_unref(languageValue);

    std::optional<QString> html;
    if (JSCException* exception = jsc_context_get_exception(d->context)) {
        // The code is the user's snippet text and stays out of the log.
        qWarning("highlighter: highlight.js failed on %s code: %s", languageBytes.constData(),
                 jsc_exception_get_message(exception));
        jsc_context_clear_exception(d->context);
    } else if (result && jsc_value_is_string(result)) {
        if (GBytes* bytes = jsc_value_to_string_as_bytes(result)) {
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            html = QString::fromUtf8(data, qsizetype(size));
            g_bytes_unref(bytes);
        }
    }
    if (result)
        g_object_unref(result);
    return html;
}
