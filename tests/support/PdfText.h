// The text of a PDF file as pdftotext lays it out, for checking what a written report says.
#pragma once

#include <QString>

// The page text with its layout kept; on failure a text that says so (and matches nothing a test looks for).
QString PdfText(const QString& path);
