// qpdf.hpp: the qpdf headers the readers use. clang 14 with libstdc++ 12 cannot compile qpdf's
// JSON.hh (a vector of the class being defined, in a defaulted destructor), and the fuzz targets
// are built with clang; nothing here uses qpdf's JSON, so under that compiler its header is left
// out and the class is only declared.
#pragma once

#if defined(__clang__) && __clang_major__ < 15
#define JSON_HH
class JSON;
#endif

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
