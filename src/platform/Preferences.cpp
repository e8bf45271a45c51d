/*
 * Typed reads over the virtual value(): a missing or unusable entry gives the caller's fallback,
 * or an empty list, rather than an error.
 */
#include "platform/Preferences.h"

QString Preferences::string(const QString& key, const QString& fallback) const
{
    const QVariant v = value(key);
    // Nothing is converted: a stored number 5 gives the fallback, not "5".
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

bool Preferences::boolean(const QString& key, bool fallback) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::QString) {
        // QSettings reads "true"/"false" back as strings.
        const QString s = v.toString().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0"))
            return false;
        return fallback;
    }
    // Numbers count as true unless zero: a stored 2 gives true, while the string "2" gives the
    // fallback above.
    return v.canConvert<bool>() ? v.toBool() : fallback;
}

qint64 Preferences::integer(const QString& key, qint64 fallback) const
{
    const QVariant v = value(key);
    bool ok = false;
    // Strings are parsed too: "42" gives 42, while "abc" or a missing value leaves ok false.
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : fallback;
}

QStringList Preferences::stringList(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant& item : v.toList()) {
            // One item of another type discards the whole list.
            if (item.typeId() != QMetaType::QString)
                return {};
            out << item.toString();
        }
        return out;
    }
    // A one-element list comes back from the settings file as a plain string.
    if (v.typeId() == QMetaType::QString)
        return {v.toString()};
    return {};
}
