// SPDX-License-Identifier: GPL-3.0-or-later
// What reaches the window's result box from the keyboard and the clipboard:
// commands, the menu keys, text from other programs and text going to them.

#include "GuiTestMain.h"
#include "WindowFixture.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <memory>
#include <string>

using namespace std::string_literals;

Q_DECLARE_METATYPE(velquor::CodePage)

class ResultBoxInputTest : public QObject, WindowFixture {
    Q_OBJECT

    int saves_ = 0;

    TMemo* box() { return form->Memo1; }
    std::string bytes() { return std::string(box()->Bytes().view()); }

    // A key pressed with Ctrl as a layout reports it: its key code, and the
    // character the layout puts on that key.
    void ctrlKey(int key, const QString& text, Qt::KeyboardModifiers more = Qt::NoModifier)
    {
        QTest::sendKeyEvent(QTest::Click, box(), Qt::Key(key), text, Qt::ControlModifier | more);
    }

    // Saves the box through the window, each time to a new file, and
    // returns the file's bytes.
    std::string saved()
    {
        DialogAnswers dialogs;
        const std::string path = dir->file("saved" + std::to_string(++saves_) + ".txt");
        save(q(path), dialogs);
        return TempDir::read(path);
    }
    // Drags text from another program into the box and drops it.
    void dropText(const QString& text)
    {
        QMimeData mime;
        mime.setText(text);
        const QPoint at = box()->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box()->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box()->viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box()->viewport(), &drop);
    }

private slots:
    void init() { QVERIFY(showWindow()); }
    void cleanup() { closePopupAndWindow(); }

    // Each row: the key codes and characters one keyboard layout reports for
    // Ctrl with Z, Y, X, C, V, A and with the comma and period keys.
    void editingCommandsWorkAndCtrlTypesNothing_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("letters");
        const QList<int> latinKeys{Qt::Key_Z, Qt::Key_Y, Qt::Key_X,     Qt::Key_C,
                                   Qt::Key_V, Qt::Key_A, Qt::Key_Comma, Qt::Key_Period};
        QTest::newRow("Latin layout") << latinKeys << QStringLiteral("zyxcva,.");
        QTest::newRow("Russian letters on Latin key codes") << latinKeys << QStringLiteral("янчсмфбю");
        QTest::newRow("Russian letters as key codes")
            << QList<int>{0x42F, 0x41D, 0x427, 0x421, 0x41C, 0x424, 0x411, 0x42E} << QStringLiteral("янчсмфбю");
    }
    void editingCommandsWorkAndCtrlTypesNothing()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, letters);
        enum { Z, Y, X, C, V, A, Comma, Period };
        const auto ctrl = [&](int which) { ctrlKey(keys[which], letters.mid(which, 1)); };
        box()->setFocus();
        QTest::keyClicks(box(), "ab");

        ctrl(Comma);
        ctrl(Period);
        ctrlKey(keys[Comma], letters.mid(Comma, 1), Qt::ShiftModifier);
        QCOMPARE(bytes(), "ab"s);

        ctrl(A);
        ctrl(C);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ab"));
        ctrl(X);
        QCOMPARE(bytes(), ""s);
        ctrl(V);
        ctrl(V);
        QCOMPARE(bytes(), "abab"s);
        ctrl(Z);
        QCOMPARE(bytes(), "ab"s);
        ctrl(Y);
        QCOMPARE(bytes(), "abab"s);

        // The same commands on Insert and Delete, which no layout moves.
        QApplication::clipboard()->clear();
        ctrl(A);
        QTest::keyClick(box(), Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abab"));
        QTest::keyClick(box(), Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(bytes(), ""s);
        QTest::keyClick(box(), Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(bytes(), "abab"s);
    }

    // U+F7C4 is what the box shows for a stray byte C4, but from outside it
    // is a character like any other: its own bytes in UTF-8, and in a code
    // page that lacks it "?".
    void privateCharactersFromOutsideAreNeverStrayBytes_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QByteArray>("file");
        for (const char* road : {"pasted", "dropped", "typed", "input method"}) {
            QTest::addRow("%s, UTF-8", road) << road << true << QByteArray("X\xEF\x9F\x84Y");
            QTest::addRow("%s, Windows-1251", road) << road << false << QByteArray("X?Y");
        }
    }
    void privateCharactersFromOutsideAreNeverStrayBytes()
    {
        QFETCH(QString, road);
        QFETCH(bool, utf8);
        QFETCH(QByteArray, file);
        const QString text = QStringLiteral("X") + QChar(0xF7C4) + QStringLiteral("Y");
        box()->SetBytes("", utf8 ? velquor::CodePage::Utf8 : velquor::CodePage::Windows1251);
        box()->setFocus();
        if (road == "pasted") {
            QApplication::clipboard()->setText(text);
            ctrlKey(Qt::Key_V, QStringLiteral("v"));
        } else if (road == "dropped") {
            dropText(text);
        } else if (road == "typed") {
            for (const QChar c : text)
                QTest::sendKeyEvent(QTest::Click, box(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(box(), &commit);
        }
        QCOMPARE(saved(), file.toStdString());
    }

    // A character past U+FFFF arrives as two UTF-16 units, in one key event
    // or one commit of an input method (an emoji panel) as in a paste: it
    // goes in whole, or as one "?" where the page has no such character.
    void aCharacterBeyondTheBasicPlaneGoesInByEveryRoad_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QByteArray>("file");
        for (const char* road : {"typed", "input method", "pasted"}) {
            QTest::addRow("%s, UTF-8", road) << road << true << QByteArray("X\xF0\x9F\x98\x80Y");
            QTest::addRow("%s, Windows-1251", road) << road << false << QByteArray("X?Y");
        }
    }
    void aCharacterBeyondTheBasicPlaneGoesInByEveryRoad()
    {
        QFETCH(QString, road);
        QFETCH(bool, utf8);
        QFETCH(QByteArray, file);
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        QCOMPARE(emoji.size(), 2);
        box()->SetBytes("XY", utf8 ? velquor::CodePage::Utf8 : velquor::CodePage::Windows1251);
        box()->setFocus();
        QTest::keyClick(box(), Qt::Key_Right);
        if (road == "typed") {
            QTest::sendKeyEvent(QTest::Click, box(), Qt::Key_unknown, emoji, Qt::NoModifier);
        } else if (road == "input method") {
            QInputMethodEvent commit;
            commit.setCommitString(emoji);
            QApplication::sendEvent(box(), &commit);
        } else {
            QApplication::clipboard()->setText(emoji);
            ctrlKey(Qt::Key_V, QStringLiteral("v"));
        }
        QCOMPARE(saved(), file.toStdString());
        // One character, one undo step.
        ctrlKey(Qt::Key_Z, QStringLiteral("z"));
        QCOMPARE(saved(), "XY"s);
    }

    // Other programs get letters as letters and every mark (a stray byte of
    // a UTF-8 list, a position a single-byte code page leaves unassigned)
    // as U+FFFD; a paste back into the box gives every byte back.
    void copiesStayExactInsideTheBoxAndHoldNoPrivateCharactersOutside_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<velquor::CodePage>("page");
        QTest::addColumn<QString>("plain");
        QTest::newRow("UTF-8, a stray byte") << QByteArray("a\xC4"
                                                           "b\r\n")
                                             << velquor::CodePage::Utf8 << QStringLiteral("a\uFFFDb\r\n");
        QTest::newRow("UTF-8, a C1 control of the list") << QByteArray("a\xC2\x98"
                                                                       "b\r\n")
                                                         << velquor::CodePage::Utf8 << QStringLiteral("a\u0098b\r\n");
        QTest::newRow("Windows-1251, unassigned 0x98")
            << QByteArray("\xC8\x98"
                          "b\r\n")
            << velquor::CodePage::Windows1251 << QStringLiteral("\u0418\uFFFDb\r\n");
    }
    void copiesStayExactInsideTheBoxAndHoldNoPrivateCharactersOutside()
    {
        QFETCH(QByteArray, list);
        QFETCH(velquor::CodePage, page);
        QFETCH(QString, plain);
        box()->SetBytes(list.toStdString(), page);
        box()->setFocus();
        ctrlKey(Qt::Key_A, QStringLiteral("a"));
        ctrlKey(Qt::Key_C, QStringLiteral("c"));
        QCOMPARE(QApplication::clipboard()->text(), plain);
        QCOMPARE(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")), plain.toUtf8());
        QTest::keyClick(box(), Qt::Key_End, Qt::ControlModifier);
        ctrlKey(Qt::Key_V, QStringLiteral("v"));
        QCOMPARE(saved(), (list + list).toStdString());
    }

    // A private character typed into a UTF-8 line is shown as the marks of
    // its three bytes, as the same character read from a list is (one
    // mark, one byte, both ways), and saved as those bytes; it is one
    // character of the file all the same, which BackSpace or Delete takes
    // out whole, never leaving a stray byte of it.
    void aPrivateCharacterGoesOutWholeTypedOrFromTheList_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<int>("key");
        QTest::newRow("typed, BackSpace") << QByteArray("ab") << true << int(Qt::Key_Backspace);
        QTest::newRow("typed, Delete before it") << QByteArray("ab") << true << int(Qt::Key_Delete);
        QTest::newRow("from the list, BackSpace") << QByteArray("ab\xEF\x9F\x84") << false << int(Qt::Key_Backspace);
        QTest::newRow("from the list, Delete before it")
            << QByteArray("ab\xEF\x9F\x84") << false << int(Qt::Key_Delete);
    }
    void aPrivateCharacterGoesOutWholeTypedOrFromTheList()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, typed);
        QFETCH(int, key);
        box()->SetBytes(list.toStdString());
        box()->setFocus();
        QTest::keyClick(box(), Qt::Key_End, Qt::ControlModifier);
        if (typed) {
            QTest::sendKeyEvent(QTest::Click, box(), Qt::Key_unknown, QString(QChar(0xF7C4)), Qt::NoModifier);
            QCOMPARE(saved(), "ab\xEF\x9F\x84"s);
        }
        // Before the character: Left goes over its three marks one by one.
        if (key == Qt::Key_Delete)
            pressInBox({{Qt::Key_Left, Qt::NoModifier, 3}});
        QTest::keyClick(box(), Qt::Key(key));
        QCOMPARE(saved(), "ab"s);
        // One undo step gives it back whole.
        ctrlKey(Qt::Key_Z, QStringLiteral("z"));
        QCOMPARE(saved(), "ab\xEF\x9F\x84"s);
    }

    void shiftF10OpensTheMenuAtTheCaretAsTheMenuKeyDoes()
    {
        box()->SetBytes("first line\r\nsecond\r\n");
        box()->setFocus();
        QTest::keyClick(box(), Qt::Key_Down);
        QTest::keyClick(box(), Qt::Key_End);
        QCursor::setPos(form->mapToGlobal(QPoint(5, 5)));

        QTest::keyClick(box(), Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY(menu->findChild<QMenu*>(QStringLiteral("codePageMenu")));
        const QPoint shiftF10At = menu->pos();
        menu->close();
        QCOMPARE(bytes(), "first line\r\nsecond\r\n"s);

        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QApplication::sendEvent(box(), &menuKey);
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(shiftF10At, menu->pos());
        // At the caret, on the second line: below the first line's top and
        // right of the box's left edge.
        const QRect boxOnScreen(box()->mapToGlobal(QPoint(0, 0)), box()->size());
        QVERIFY(boxOnScreen.contains(shiftF10At));
        QVERIFY(shiftF10At.y() > boxOnScreen.top() + 2 * box()->textHeight(0) - 2);
        QVERIFY(shiftF10At.x() > boxOnScreen.left() + 10);
    }
};

VELQUOR_GUI_TEST_MAIN(ResultBoxInputTest)
#include "ResultBoxInputTest.moc"
