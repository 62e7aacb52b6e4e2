/*
 * Maps each tile kind to its stable name, to the string-table key of its display name and to its
 * position. The name lookup walks kGlanceKinds and compares with glanceKindName, so a kind added
 * to both the enum and that array round-trips without further changes.
 */
#include "GlanceKind.h"

namespace nm {

QString glanceKindName(GlanceKind kind)
{
    switch (kind) {
    case GlanceKind::TodayBalance:
        return QStringLiteral("today_balance");
    case GlanceKind::MonthBalance:
        return QStringLiteral("month_balance");
    case GlanceKind::Budget:
        // Budget falls through to the return after the switch, so every path returns a name.
        break;
    }
    return QStringLiteral("budget");
}

std::optional<GlanceKind> glanceKindFromName(const QString &name)
{
    // The comparison is exact and case-sensitive, so "Budget" or " budget" yields nullopt.
    for (GlanceKind kind : kGlanceKinds) {
        if (glanceKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

QStringList glanceKindNames()
{
    QStringList names;
    for (GlanceKind kind : kGlanceKinds)
        names << glanceKindName(kind);
    return names;
}

QString glanceDisplayNameKey(GlanceKind kind)
{
    switch (kind) {
    case GlanceKind::TodayBalance:
        return QStringLiteral("widget_today_displayname");
    case GlanceKind::MonthBalance:
        return QStringLiteral("widget_month_displayname");
    case GlanceKind::Budget:
        break;
    }
    return QStringLiteral("widget_budget_displayname");
}

int glanceKindIndex(GlanceKind kind)
{
    // This relies on the enum's declaration order; defaultPlace multiplies this index by the step
    // to stack the tiles.
    return static_cast<int>(kind);
}

} // namespace nm
