#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace grabwire {

// The 7-Zip command-line program ("7z", else "7zz" or "7za" on the search path); empty when
// none is installed.
QString ArchiverProgram();

// What RunArchiver gives as the exit code when the archiver did not run to its end.
constexpr int ArchiverNotRun = -1;

// How a run of the archiver ended.
struct TArchiverResult {
    // The archiver's exit code, or ArchiverNotRun when it could not start or was stopped.
    int ExitCode = ArchiverNotRun;
    // Stopped because ACancelled answered true.
    bool Stopped = false;
    // What failed, in words for the log and the user (with the archiver's own error lines);
    // empty when it succeeded.
    QString Error;

    bool Succeeded() const { return ExitCode == 0; }
};

// Runs the archiver with AArguments (an argument vector, no shell), AInput on its standard input,
// its output discarded and its error output kept for the result; ACancelled is asked every 100 ms
// and stops it when it answers true.
TArchiverResult RunArchiver(const QStringList& AArguments, const QByteArray& AInput = {},
                            const std::function<bool()>& ACancelled = {});

// Adds the file or folder APath to the zip archive AArchive (created when missing) at
// compression level ALevel, encrypted with APassword when it is not empty. The archiver is
// started with an argument vector, never through a shell; every path comes after "--" and
// wildcard matching is off, so no file name can act as a switch or a pattern, and the password
// goes to the archiver's standard input, never onto its command line. ACancelled is asked every
// 100 ms while the archiver runs; when it answers true the archiver is stopped. True when the
// archiver packed the path without an error or a warning; otherwise the failure is logged and
// AError (when given) tells what failed.
bool PackToZip(const QString& AArchive, const QString& APath, int ALevel, const QString& APassword,
               const std::function<bool()>& ACancelled = {}, QString* AError = nullptr);

// The names of the entries of a zip archive in the order they are stored; empty when the file
// is no zip archive.
QStringList ZipEntryNames(const QString& AArchive);

} // namespace grabwire
