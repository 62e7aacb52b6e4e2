#pragma once
// List helpers the app adds to its array type.

#include <QList>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <type_traits>

template <typename T>
QList<T> nm_reverse(QList<T> list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

template <typename T>
std::optional<T> nm_getObjectSafelyAtIndex(const QList<T> &list, qsizetype index)
{
    if (index < 0 || index >= list.size())
        return std::nullopt;
    return list.at(index);
}

template <typename T>
struct NMIsOptional : std::false_type {};
template <typename T>
struct NMIsOptional<std::optional<T>> : std::true_type {};

// The block's results in order, without the empty ones (std::nullopt).
template <typename T, typename F>
auto nm_map(const QList<T> &list, F block)
{
    using R = std::invoke_result_t<F, const T &>;
    if constexpr (NMIsOptional<R>::value) {
        QList<typename R::value_type> out;
        for (const T &item : list) {
            if (auto value = block(item))
                out.append(std::move(*value));
        }
        return out;
    } else {
        QList<R> out;
        for (const T &item : list)
            out.append(block(item));
        return out;
    }
}

template <typename T, typename F>
QList<T> nm_filter(const QList<T> &list, F block)
{
    QList<T> out;
    for (const T &item : list) {
        if (block(item))
            out.append(item);
    }
    return out;
}

// Consecutive pieces of size elements, the last taking the remainder (size to 2 × size − 1); a
// non-empty list shorter than size gives one piece; an empty list or size 0 gives none.
template <typename T>
QList<QList<T>> chunkItUpByChunkSize(const QList<T> &list, qsizetype size)
{
    QList<QList<T>> pieces;
    if (list.isEmpty() || size <= 0)
        return pieces;
    const qsizetype count = std::max<qsizetype>(1, list.size() / size);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype start = i * size;
        const qsizetype length = i == count - 1 ? list.size() - start : size;
        pieces.append(list.mid(start, length));
    }
    return pieces;
}

// Lays the widgets out one after another in their common parent along an axis (0 horizontal,
// 1 vertical): the first lead points from the start, equal sizes, spacing between, the last
// tail points before the end. Nothing for fewer than two widgets.
void nm_distributeViewsAlongAxis(const QList<QWidget *> &views, int axis, int spacing, int lead, int tail);
