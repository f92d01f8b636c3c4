#pragma once

// What every fuzz target shares: a private folder for the files the readers take, a logger that
// turns a foreign exception the program caught and logged into a finding, and the line between
// the errors a reader raises on purpose and the ones that are faults.

#include "Utils/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace grabwire::fuzz {

// Sets the run up once: XDG folders inside a private temporary folder, the logger. Every target
// calls it first.
void Prepare();

// The folder the XDG folders point into (no trailing "/").
QString RunFolder();

// The input as bytes, copied (the readers may keep what they are given).
QByteArray Bytes(const uint8_t* AData, size_t ASize);

// Writes AData as the whole file, creating its folder; a failure here is the harness's own.
void WriteFile(const QString& AFileName, const QByteArray& AData);
QByteArray ReadFile(const QString& AFileName);
// Removes the folder's content and recreates it empty.
void EmptyFolder(const QString& AFolder);

// Stops the run: a property of a reader did not hold. Prints both texts.
[[noreturn]] void Fail(const char* AWhat, const QString& ADetail);

// Runs a reader. The program's own errors are its answer to bad input and end the step quietly;
// a failed internal check (EAssertionFailed) and every foreign exception go on up, so the run
// stops there with the stack.
template <typename TFunction> bool Expect(TFunction&& AFunction)
{
    try {
        AFunction();
        return true;
    } catch (const EAssertionFailed&) {
        throw;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace grabwire::fuzz

// The entry point libFuzzer calls, and the corpus replay too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize);
