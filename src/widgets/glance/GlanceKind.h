#pragma once
// The three tiles a Nummoglance process can show.

#include <QString>
#include <QStringList>
#include <optional>

namespace nm {

enum class GlanceKind { TodayBalance, MonthBalance, Budget };

inline constexpr GlanceKind kGlanceKinds[] = {GlanceKind::TodayBalance, GlanceKind::MonthBalance, GlanceKind::Budget};

// "today_balance", "month_balance", "budget".
QString glanceKindName(GlanceKind kind);
std::optional<GlanceKind> glanceKindFromName(const QString &name);
QStringList glanceKindNames();
// The string-table key of the tile's name.
QString glanceDisplayNameKey(GlanceKind kind);
// 0, 1, 2 in the order above.
int glanceKindIndex(GlanceKind kind);

} // namespace nm
