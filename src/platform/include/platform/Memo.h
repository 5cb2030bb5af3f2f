// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The result box: an editable multi-line box that holds bytes, not text.
// Whatever bytes are put in come out unchanged, whatever their encoding;
// undecodable bytes are shown as byte marks. It looks and behaves like a plain
// multi-line edit: no margins, no scroll bars, word wrap, Enter inserts CR LF,
// pasted line ends become CR LF, Tab and Shift+Tab move the focus.

#include <Qsci/qsciscintilla.h>

#include <string_view>

class TMemo : public QsciScintilla {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    // Replaces the whole content with bytes (which hold no NUL). Throws
    // std::bad_alloc, leaving the box empty, when they do not fit in memory.
    void SetBytes(std::string_view bytes);
    // The whole content; valid until the box next changes.
    std::string_view Bytes();
    void Clear();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyWindowFont();
    // Settings the editor keeps with its document, not with the widget.
    void applyDocumentSettings();
};
