/*
 * Gives actions and their editors a cached icon, a way to open help pages and shortened list
 * texts.
 */
#include "editor_support.h"

#include "main_ui.h"

#include <QDesktopServices>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QSvgRenderer>
#include <QUrl>
#include <cstdint>

QPixmap* renderSVG(double size, const QString& resourcePath, QPixmap* cache, void** slot)
{
    // Rounds to the nearest pixel, so 23.5 gives 24, and never goes below 1.
    int pixels = size < 1 ? 1 : int(size + 0.5);
    // The slot holds the size last rendered into the cache (null: none yet).
    if (*slot == reinterpret_cast<void*>(intptr_t(pixels)) && !cache->isNull())
        return cache;
    // The cache holds one size at a time: asking for 16 after 32 renders again and replaces the
    // pixmap behind the pointer returned earlier.
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath);
    // An invalid resource leaves the pixmap transparent, and that result is cached too.
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    *cache = pixmap;
    *slot = reinterpret_cast<void*>(intptr_t(pixels));
    return cache;
}

void openHelp(const QString& page, const QString& anchor)
{
    QSettings settings(QStringLiteral("Dravik"), QStringLiteral("dravikcore"));
    QString base = settings.value(QStringLiteral("help/baseUrl")).toString();
    if (base.isEmpty()) {
        MainUI::addLog(3, QStringLiteral("Help page: '%1'").arg(page));
        return;
    }
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QUrl url(base + page + QStringLiteral(".html"));
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    QDesktopServices::openUrl(url);
}

QString stringFromStringList(const QStringList& list, int maxLength)
{
    QString text = list.join(QStringLiteral(", "));
    // The dots count towards the limit: with maxLength 10, seven characters are kept.
    if (maxLength > 3 && text.size() > maxLength)
        text = text.left(maxLength - 3) + QStringLiteral("...");
    return text;
}
