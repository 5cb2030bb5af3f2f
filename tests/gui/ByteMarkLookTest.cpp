// SPDX-License-Identifier: GPL-3.0-or-later
// How the window's result box draws bytes that are no letters: stray bytes of
// a UTF-8 list and positions a single-byte code page leaves unassigned.

#include "GuiTestMain.h"
#include "WindowFixture.h"

#include <platform/EditorCalls.h>

#include <QImage>
#include <QList>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <string>

using velquor::CodePage;

Q_DECLARE_METATYPE(velquor::CodePage)

class ByteMarkLookTest : public QObject, WindowFixture {
    Q_OBJECT

    TMemo* box() { return form->Memo1; }

    std::intptr_t call(unsigned int message, std::intptr_t wParam = 0, std::intptr_t lParam = 0)
    {
        return EditorCalls(*box())(message, wParam, lParam);
    }
    std::intptr_t positionOf(int character) { return call(QsciScintilla::SCI_POSITIONRELATIVE, 0, character); }

    // The name the box draws for the character at a position ("" for a letter).
    QString nameAt(int character)
    {
        const std::intptr_t from = positionOf(character);
        const std::intptr_t to = positionOf(character + 1);
        std::string key(static_cast<std::size_t>(to - from), '\0');
        for (std::intptr_t i = from; i < to; ++i)
            key[static_cast<std::size_t>(i - from)] = static_cast<char>(call(QsciScintilla::SCI_GETCHARAT, i));
        char name[16] = {};
        const EditorCalls editor(*box());
        editor(QsciScintilla::SCI_GETREPRESENTATION, key.c_str(), name);
        return QString::fromUtf8(name);
    }

    // The pixels of a character's cell, as the box paints itself.
    QList<QRgb> pixelsAt(int character)
    {
        QWidget* view = box()->viewport();
        const QImage painted = view->grab().toImage().scaled(view->size());
        const auto x = [&](int at) {
            return static_cast<int>(call(QsciScintilla::SCI_POINTXFROMPOSITION, 0, positionOf(at)));
        };
        const int top = static_cast<int>(call(QsciScintilla::SCI_POINTYFROMPOSITION, 0, positionOf(character)));
        QList<QRgb> cell;
        for (int y = top; y < top + box()->textHeight(0); ++y)
            for (int at = x(character); at < x(character + 1); ++at)
                cell << painted.pixel(at, y);
        return cell;
    }
    // A grey box over most of the character's width, with no black in it.
    bool isGreyMark(int character)
    {
        const QList<QRgb> row = pixelsAt(character);
        const auto grey = std::count_if(row.begin(), row.end(), [](QRgb p) { return (p & 0xFFFFFF) == 0x707070; });
        return grey > row.size() / 4 && std::none_of(row.begin(), row.end(), isBlack);
    }
    // A letter in black, as the rest of the text.
    bool isBlackLetter(int character)
    {
        const QList<QRgb> row = pixelsAt(character);
        return std::any_of(row.begin(), row.end(), isBlack);
    }
    static bool isBlack(QRgb p) { return qRed(p) < 0x40 && qGreen(p) < 0x40 && qBlue(p) < 0x40; }

private slots:
    void init()
    {
        QVERIFY(showWindow());
        // A blinking caret would come and go in the pictures.
        call(QsciScintilla::SCI_SETCARETSTYLE, QsciScintilla::CARETSTYLE_INVISIBLE);
    }
    void cleanup() { closeWindow(); }

    void strayBytesAndUnassignedPositionsAreOneGreyMarkNamingTheByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CodePage>("page");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("stray C8 in UTF-8") << QByteArray("HH\xC8" "HH") << CodePage::Utf8 << "xC8";
        QTest::newRow("stray FF in UTF-8") << QByteArray("HH\xFF" "HH") << CodePage::Utf8 << "xFF";
        QTest::newRow("0x98 in Windows-1251") << QByteArray("HH\x98" "HH") << CodePage::Windows1251 << "x98";
        QTest::newRow("0x81 in Windows-1252") << QByteArray("HH\x81" "HH") << CodePage::Windows1252 << "x81";
        QTest::newRow("0x9F in ISO-8859-5") << QByteArray("HH\x9F" "HH") << CodePage::Iso8859_5 << "x9F";
        // clang-format on
    }
    void strayBytesAndUnassignedPositionsAreOneGreyMarkNamingTheByte()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(CodePage, page);
        QFETCH(QString, name);
        box()->SetBytes(bytes.toStdString(), page);
        QCOMPARE(nameAt(2), name);
        QCOMPARE(nameAt(1), QString());
        QVERIFY(isGreyMark(2));
        QVERIFY(isBlackLetter(1));
        QVERIFY(isBlackLetter(3));
    }

    // A box read line by line names the marks of both kinds: a UTF-8 line's
    // stray byte is as grey there as a legacy line's unassigned position.
    void theMarksOfABoxReadLineByLineAreGreyInLinesOfEitherKind()
    {
        // A UTF-8 line with one stray byte (enough letters around it to be
        // read as UTF-8), then a Windows-1251 line.
        const std::string_view parts[] = {"HH\xFFHH \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x98\xD0\xB2\xD0\xB0"
                                          "\xD0\xBD\xD0\xBE\xD0\xB2\r\n"
                                          "\xC8\xE2\xE0\x98\xED\r\n"};
        box()->SetBytesByLine(parts, CodePage::Windows1251);
        QVERIFY(box()->readByLine());
        QCOMPARE(nameAt(2), QStringLiteral("xFF"));
        QVERIFY(isGreyMark(2));
        QVERIFY(isBlackLetter(1));
        QVERIFY(isBlackLetter(3));
        const int legacyLine = 19;  // past the UTF-8 line and its line end
        QCOMPARE(nameAt(legacyLine + 3), QStringLiteral("x98"));
        QVERIFY(isGreyMark(legacyLine + 3));
        QVERIFY(isBlackLetter(legacyLine + 2));
    }

    void aLetterTypedBetweenTwoMarksIsNotGreyed()
    {
        box()->SetBytes("\xC8\xE0");
        QVERIFY(isGreyMark(0) && isGreyMark(1));
        box()->setFocus();
        call(QsciScintilla::SCI_GOTOPOS, positionOf(1));
        QTest::keyClicks(box(), "H");
        QCOMPARE(std::string(box()->Bytes().view()), std::string("\xC8H\xE0"));
        QVERIFY(isBlackLetter(1));
        QVERIFY(isGreyMark(0) && isGreyMark(2));
    }
};

VELQUOR_GUI_TEST_MAIN(ByteMarkLookTest)
#include "ByteMarkLookTest.moc"
