// A report's PDF wrapped as a DICOM Encapsulated PDF object, as a hospital's archive files documents, in the
// examination's study (see DicomObject).
#pragma once

#include "DicomObject.h"

namespace DicomReport {

inline const QString kDocumentTitle = QStringLiteral("Microscopia especular endotelial");

using TInfo = DicomObject::TInfo;
using TIdentity = DicomObject::TIdentity;
using DicomObject::TextProblems;

// Writes the object (file meta header, explicit little endian) with the PDF into path, with the UIDs of info (new
// ones under the root where it has none). Returns the error text (texts that cannot be written, an empty PDF, a
// file that cannot be written, no DICOM dictionary), else empty; identity receives the UIDs on success.
QString Write(const TInfo& info, const QByteArray& pdf, const QString& path, TIdentity* identity = nullptr);

} // namespace DicomReport
