#pragma once
// An opaque position in a change history, handed out by the server and given back later.

#include <QByteArray>
#include <optional>

namespace nm {

class CKServerChangeToken {
public:
    CKServerChangeToken() = default;
    explicit CKServerChangeToken(const QByteArray &data) : data_(data) {}

    const QByteArray &data() const { return data_; }
    bool isEmpty() const { return data_.isEmpty(); }

    // Bytes for keeping the token in settings; unarchive() refuses anything else.
    QByteArray archivedData() const;
    static std::optional<CKServerChangeToken> unarchive(const QByteArray &archived);

    friend bool operator==(const CKServerChangeToken &a, const CKServerChangeToken &b)
    {
        return a.data_ == b.data_;
    }
    friend bool operator!=(const CKServerChangeToken &a, const CKServerChangeToken &b) { return !(a == b); }

private:
    QByteArray data_;
};

} // namespace nm
