// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EditorCalls.h"

#include <Qsci/qsciscintillabase.h>

// Last: its messages are macros, which would rename QsciScintillaBase's own.
#include <Scintilla.h>

#include <new>
#include <type_traits>

static_assert(std::is_same_v<sptr_t, std::intptr_t> && std::is_same_v<uptr_t, std::uintptr_t>);
static_assert(sizeof(Sci_Position) == sizeof(sptr_t));

namespace {

// Fetched as pointers, which QsciScintillaBase hands back at full width.
template <typename T>
T pointerResult(const QsciScintillaBase& editor, unsigned int message)
{
    return reinterpret_cast<T>(editor.SendScintillaPtrResult(message));
}

}  // namespace

EditorCalls::EditorCalls(const QsciScintillaBase& editor)
    : direct_(pointerResult<SciFnDirect>(editor, SCI_GETDIRECTFUNCTION)),
      editor_(pointerResult<sptr_t>(editor, SCI_GETDIRECTPOINTER))
{
    static_assert(std::is_same_v<Direct, SciFnDirect>);
}

std::intptr_t EditorCalls::call(unsigned int message, std::uintptr_t wParam, std::intptr_t lParam) const
{
    return direct_(editor_, message, wParam, lParam);
}

const char* EditorCalls::rangePointer(Sci_Position from, Sci_Position length) const
{
    return reinterpret_cast<const char*>(call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(from), length));
}

const char* EditorCalls::characterPointer() const
{
    return reinterpret_cast<const char*>(call(SCI_GETCHARACTERPOINTER, 0, 0));
}

void* EditorCalls::createDocument(Sci_Position bytes, int options) const
{
    return reinterpret_cast<void*>(call(SCI_CREATEDOCUMENT, static_cast<uptr_t>(bytes), options));
}

void* EditorCalls::document() const { return reinterpret_cast<void*>(call(SCI_GETDOCPOINTER, 0, 0)); }

void EditorCalls::setDocument(void* document) const { call(SCI_SETDOCPOINTER, 0, address(document)); }

void EditorCalls::addReference(void* document) const { call(SCI_ADDREFDOCUMENT, 0, address(document)); }

void EditorCalls::release(void* document) const { call(SCI_RELEASEDOCUMENT, 0, address(document)); }

void EditorCalls::throwOnFailure() const
{
    // The editor catches its own failures to allocate (a copy of the
    // selection, room for a paste) and keeps only a status of them, beside
    // its warnings, which are no failure.
    const std::intptr_t status = call(SCI_GETSTATUS, 0, 0);
    if (status == SC_STATUS_OK || status >= SC_STATUS_WARN_START)
        return;
    call(SCI_SETSTATUS, SC_STATUS_OK, 0);
    throw std::bad_alloc();
}
