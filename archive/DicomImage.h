// A picture of the examination as a DICOM Ophthalmic Photography 8 Bit image in the examination's study (see
// DicomObject): the whole captured frame, or the analysed region with the cells drawn over it. Ophthalmic
// Photography rather than Secondary Capture because it is what an eye-care archive and its viewers file and show
// as a photograph of the eye: the modality "OP" the worklist orders for this station, the eye imaged as a
// required attribute, the pixel spacing of the calibration and the acquisition's moment.
#pragma once

#include "DicomObject.h"

#include <QImage>

namespace DicomImage {

struct TPicture {
    QImage Image;              // in colour or grey; stored as RGB
    double PixelSpacingMm = 0; // one pixel's side in millimetres; 0 when unknown (then left out)
    bool Derived = false;      // the analysed region with its drawing, made from the frame
    int InstanceNumber = 1;
    QString Description;       // what the picture shows, for the archive's list
    QString Comments;          // the examination's figures
    QString SourceInstanceUid; // for a derived picture, the whole frame's instance it was cut from
};

// Writes the picture as an object into path, with the UIDs of info (new ones under the root where it has none).
// The error text (texts DICOM cannot carry, no picture, a derived picture without its source, a file that cannot be
// written, no DICOM dictionary), else empty; identity receives the UIDs on success.
QString Write(const DicomObject::TInfo& info, const TPicture& picture, const QString& path,
              DicomObject::TIdentity* identity = nullptr);

} // namespace DicomImage
