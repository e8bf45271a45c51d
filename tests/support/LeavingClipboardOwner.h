// A clipboard whose owner serves one request and leaves: the data Qt handed
// out is deleted the moment a flavour of it is fetched, the worst a paste
// can meet then (Qt deletes the data it handed out when the clipboard
// changes hands; under X11 the data of an owner that has gone answers
// nothing more). The deleted data's memory is zeroed and kept, so that any
// later use of it crashes at once rather than by chance; under
// AddressSanitizer it is freed, and the sanitizer reports any later use.
#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>
#include <new>

class LeavingClipboardOwner : public QMimeData {
public:
    // Puts one on the clipboard offering `flavour` ("text/plain" or
    // "text/html") with `payload`.
    static void offer(const QString& flavour, const QString& payload)
    {
        QGuiApplication::clipboard()->setMimeData(new LeavingClipboardOwner(flavour, payload));
    }

    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* memory, std::size_t size)
    {
#ifdef __SANITIZE_ADDRESS__
        ::operator delete(memory, size);
#else
        std::memset(memory, 0, size);
#endif
    }

    QStringList formats() const override
    {
        return {flavour_};
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (mimeType != flavour_)
            return {};
        const QByteArray payload = payload_.toUtf8();
        QGuiApplication::clipboard()->clear();
        return type.id() == QMetaType::QString ? QVariant(QString::fromUtf8(payload))
                                               : QVariant(payload);
    }

private:
    LeavingClipboardOwner(const QString& flavour, const QString& payload)
        : flavour_(flavour), payload_(payload)
    {
    }

    QString flavour_;
    QString payload_;
};
