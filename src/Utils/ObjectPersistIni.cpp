// The INI encoding of the serializer: "[Section]" headers and "Name=Value" lines, names and
// sections compared without regard to case, as the format has always been read.

#include "Intf/Base.h"
#include "Utils/FileUtils.h"
#include "Utils/ObjectPersist.h"

#include <QFile>

#include <vector>

namespace grabwire {

namespace {

// Reads the whole file into memory when constructed; Write changes only that copy and Save puts it
// on disk. Sections and entries the object does not use are kept, so they survive a ToINI, but
// comment lines and anything without a section are dropped. A file that cannot be opened acts as
// an empty one.
class TIniFile {
public:
    explicit TIniFile(const QString& AFileName)
        : FFileName(AFileName)
    {
        QFile file(AFileName);
        FExists = file.open(QIODevice::ReadOnly);
        if (!FExists) {
            return;
        }
        TSection* section = nullptr;
        for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(u';')) {
                continue;
            }
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                // The pointer goes into FSections, which may move its elements when it grows. That
                // is harmless here, because during loading it grows only in Section, whose result
                // replaces the pointer.
                section = &Section(line.mid(1, line.size() - 2).trimmed());
                continue;
            }
            const qsizetype sep = line.indexOf(u'=');
            // The first "=" splits the line, so "Key=a=b" gives the value "a=b". Lines with no
            // name, or before the first header, are ignored.
            if (sep > 0 && section) {
                Write(*section, line.left(sep).trimmed(), line.mid(sep + 1).trimmed());
            }
        }
    }

    bool Exists() const { return FExists; }

    // The default stands in only for a missing entry; "Name=" is found and returns an empty text.
    QString Read(const QString& ASection, const QString& AName, const QString& ADefault) const
    {
        for (const TSection& section : FSections) {
            if (section.Name.compare(ASection, Qt::CaseInsensitive) != 0) {
                continue;
            }
            for (const auto& entry : section.Entries) {
                if (entry.first.compare(AName, Qt::CaseInsensitive) == 0) {
                    return entry.second;
                }
            }
        }
        return ADefault;
    }

    void Write(const QString& ASection, const QString& AName, const QString& AValue)
    {
        Write(Section(ASection), AName, AValue);
    }

    void Save() const
    {
        QByteArray data;
        for (const TSection& section : FSections) {
            data += '[' + section.Name.toUtf8() + "]\n";
            for (const auto& entry : section.Entries) {
                data += entry.first.toUtf8() + '=' + entry.second.toUtf8() + '\n';
            }
            data += '\n';
        }
        WriteFileAtomic(FFileName, data);
    }

private:
    struct TSection {
        QString Name;
        std::vector<std::pair<QString, QString>> Entries;
    };

    // Finds or adds the section. The reference is valid only until another section is added.
    TSection& Section(const QString& AName)
    {
        for (TSection& section : FSections) {
            if (section.Name.compare(AName, Qt::CaseInsensitive) == 0) {
                return section;
            }
        }
        FSections.push_back(TSection{AName, {}});
        return FSections.back();
    }

    static void Write(TSection& ASection, const QString& AName, const QString& AValue)
    {
        for (auto& entry : ASection.Entries) {
            // An existing entry keeps its place and spelling and takes the new value, so when a
            // name is repeated in a file the last value wins.
            if (entry.first.compare(AName, Qt::CaseInsensitive) == 0) {
                entry.second = AValue;
                return;
            }
        }
        ASection.Entries.emplace_back(AName, AValue);
    }

    QString FFileName;
    bool FExists = false;
    std::vector<TSection> FSections;
};

// Nested objects write into the same flat file under their own properties' sections. Two
// properties that share section and name overwrite each other, and the later one in sorted order
// remains.
void WriteObject(TObject* AObj, TIniFile& AIni)
{
    TObjectPersist::CheckCanSerialize(AObj);
    const TPersistClass* info = AObj ? AObj->PersistClass() : nullptr;
    if (!info) {
        return;
    }
    for (const TPersistProperty* property : info->SortedProperties()) {
        if (property->IsObject()) {
            if (TObject* nested = property->GetObject(*AObj)) {
                WriteObject(nested, AIni);
            }
        } else {
            AIni.Write(property->Attribute.Section, property->Attribute.Name,
                       TObjectPersist::GetValue(*property, *AObj));
        }
    }
}

// Mirrors WriteObject, but creates missing nested objects; the null test ends the recursion where
// none could be made.
void ReadObject(TObject* AObj, const TIniFile& AIni)
{
    if (!AObj) {
        return;
    }
    TObjectPersist::CheckCanSerialize(AObj);
    const TPersistClass* info = AObj->PersistClass();
    if (!info) {
        return;
    }
    for (const TPersistProperty* property : info->SortedProperties()) {
        if (property->IsObject()) {
            ReadObject(TObjectPersist::ObtainObject(*property, *AObj), AIni);
            continue;
        }
        const TPersistValueAttribute& attr = property->Attribute;
        const QString text
            = AIni.Exists() ? AIni.Read(attr.Section, attr.Name, attr.DefValue) : attr.DefValue;
        try {
            TObjectPersist::SetValue(*property, *AObj, text);
        } catch (const std::exception&) {
            // Reached for text SetValue refuses, such as an unknown enumeration name. If the
            // default is refused too, that exception goes to the caller.
            TObjectPersist::SetValue(*property, *AObj, attr.DefValue);
        }
    }
}

} // namespace

void TObjectPersist::ToINI(TObject* AObj, const QString& AFileName)
{
    CheckCanSerialize(AObj);
    // The existing file is loaded first, so the object's values are merged into it. Until Save
    // runs, any exception leaves the file on disk as it was.
    TIniFile ini(AFileName);
    WriteObject(AObj, ini);
    ini.Save();
}

// A missing file is not an error: every property then gets its default text.
void TObjectPersist::FromINI(TObject* AObj, const QString& AFileName)
{
    if (!AObj) {
        return;
    }
    CheckCanSerialize(AObj);
    const TIniFile ini(AFileName);
    ReadObject(AObj, ini);
}

} // namespace grabwire
