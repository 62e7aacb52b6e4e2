#pragma once
// A field value that carries a file: the path of its local copy.

#include <QDataStream>
#include <QString>

namespace nm {

class CKAsset {
public:
    CKAsset() = default;
    explicit CKAsset(const QString &filePath) : filePath_(filePath) {}

    // Absolute path of the local file; empty when the asset has none.
    const QString &fileURL() const { return filePath_; }
    bool hasFile() const { return !filePath_.isEmpty(); }

    friend bool operator==(const CKAsset &a, const CKAsset &b) { return a.filePath_ == b.filePath_; }
    friend bool operator!=(const CKAsset &a, const CKAsset &b) { return !(a == b); }

private:
    QString filePath_;
};

QDataStream &operator<<(QDataStream &out, const CKAsset &asset);
QDataStream &operator>>(QDataStream &in, CKAsset &asset);

} // namespace nm
