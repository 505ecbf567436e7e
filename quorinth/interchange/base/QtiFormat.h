#pragma once
// IMS QTI 2.1 and 3.0: single item files and content packages (zip with imsmanifest.xml).

#include "InterchangeModel.h"

#include <functional>
#include <optional>

namespace Interchange {

enum class QtiVersion { V2_1, V3_0 };

// Another file of the package by its path relative to the package's root; none when missing.
using PackageFile = std::function<std::optional<QByteArray>(const QString &path)>;

// One item file (assessmentItem / qti-assessment-item). `itemPath` is its path in the
// package (pictures are found relative to it) and `file` reads the package's other files.
ReadResult ReadQtiItem(const QByteArray &xml, const QString &itemPath = {}, const PackageFile &file = {});
// A content package: every item its manifest names, in manifest order.
ReadResult ReadQtiPackage(const QByteArray &zip);
// A content package of one item per question; `*error` set (and empty result) when it cannot be made.
QByteArray WriteQtiPackage(const QList<Question> &questions, QtiVersion version, QList<Note> *notes, QString *error);

} // namespace Interchange
