#pragma once

#include "Utils/ObjectPersistTypes.h"

#include <QString>
#include <QStringList>

namespace grabwire {

// A list of text lines, with the name=value access and the delimited form that stored lists use.
// It carries no lock: its owner guards it.
class TStringList : public TObject {
public:
    TStringList() = default;
    explicit TStringList(QChar ADelimiter)
        : Delimiter(ADelimiter)
    {
    }

    QStringList Lines;
    QChar Delimiter = u',';
    QChar QuoteChar = u'"';

    int Count() const { return static_cast<int>(Lines.size()); }
    void Clear() { Lines.clear(); }

    // Every line followed by CR LF.
    QString Text() const;
    // Splits at CR LF, LF or CR; a final line break adds no empty line.
    void SetText(const QString& AText);

    // The lines joined by Delimiter; a line that holds a blank, the quote character or the
    // delimiter is quoted, inner quotes doubled.
    QString DelimitedText() const;
    // Splits at Delimiter, honouring quoted parts; an empty text gives an empty list.
    void SetDelimitedText(const QString& AText);

    // The index of the line "AName=...", comparing names without regard to case; -1 when none.
    int IndexOfName(const QString& AName) const;
    // The text after the first "=" of line AIndex.
    QString ValueFromIndex(int AIndex) const;
    void SetValueFromIndex(int AIndex, const QString& AValue);
};

} // namespace grabwire
