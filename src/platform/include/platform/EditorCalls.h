// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The box's one way of calling its editor: through the editor's direct
// function, whose every position, length, line number and pointer is as
// wide as a pointer. QsciScintillaBase::SendScintilla takes and returns
// them as long, which is 32 bits on 64-bit Windows: there a box past 2 GB
// would be told positions cut short, and a pointer to its text cut in half.

#include <Sci_Position.h>

#include <cstdint>
#include <type_traits>

class QsciScintillaBase;

// What the editor takes as a number: a position, a length, a line number, a
// flag, a colour, one of its own enumerations.
// (No concept: moc, which reads the box's headers, cannot parse one.)
template <typename T>
inline constexpr bool isEditorNumber = std::is_integral_v<T> || std::is_enum_v<T>;

class EditorCalls {
public:
    // Bound to the editor for its whole life; the box's own editor is made
    // before the box, so a member of the box may be made from it.
    explicit EditorCalls(const QsciScintillaBase& editor);

    // A message whose arguments and result are numbers.
    template <typename W = std::intptr_t, typename L = std::intptr_t,
              std::enable_if_t<isEditorNumber<W> && isEditorNumber<L>, bool> = true>
    std::intptr_t operator()(unsigned int message, W wParam = 0, L lParam = 0) const
    {
        return call(message, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(wParam)),
                    static_cast<std::intptr_t>(lParam));
    }
    // A message that reads text (or another block) at lParam, or writes
    // into a buffer there (a null one asks for the size it needs).
    template <typename W, std::enable_if_t<isEditorNumber<W>, bool> = true>
    std::intptr_t operator()(unsigned int message, W wParam, const void* data) const
    {
        return call(message, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(wParam)), address(data));
    }
    // A message keyed by text: a representation's character.
    std::intptr_t operator()(unsigned int message, const char* key, const void* data) const
    {
        return call(message, static_cast<std::uintptr_t>(address(key)), address(data));
    }

    // The text from `from` on, length bytes of it in one block: valid until
    // the text next changes.
    const char* rangePointer(Sci_Position from, Sci_Position length) const;
    // The whole text, in one block, with a NUL after it.
    const char* characterPointer() const;

    // Documents, counted by references: a new one holds one, which the
    // caller lets go of once something else holds it. A null document
    // means no memory for it.
    void* createDocument(Sci_Position bytes, int options) const;
    void* document() const;
    void setDocument(void* document) const;
    void addReference(void* document) const;
    void release(void* document) const;

    // Throws std::bad_alloc when the editor has failed to allocate since it
    // was last asked.
    void throwOnFailure() const;

private:
    static std::intptr_t address(const void* data) { return reinterpret_cast<std::intptr_t>(data); }
    std::intptr_t call(unsigned int message, std::uintptr_t wParam, std::intptr_t lParam) const;

    using Direct = std::intptr_t (*)(std::intptr_t, unsigned int, std::uintptr_t, std::intptr_t);
    Direct direct_;
    std::intptr_t editor_;
};
