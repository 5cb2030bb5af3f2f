// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the user first sees it: where everything stands, what it
// says, how the keyboard moves through it, how it closes.

#include "GuiHelpers.h"
#include "GuiTestMain.h"
#include "Unit1.h"

#include <platform/EditorCalls.h>
#include <platform/XPThemeAPI.h>

#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <cstdint>
#include <memory>

// Holds a newly made TForm1 to its laid-out geometry, captions, fonts, focus order, button
// behaviour and closing. Qt Test runs the private slots in the order they are declared, with init
// and cleanup around every test function and every data row, so no row sees what another did to
// the form. A slot ending in _data fills the table that the slot of the same name reads with
// QFETCH, one row a run. Widgets are reached by object name through control, or directly through
// the form's members. The last slot swaps the fixture's window for one made by the application
// object, so it has to stay last.
class WindowLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;

    // Gives null when no child has that object name, so callers check the result before using it.
    QWidget* control(const QString& name) { return form->findChild<QWidget*>(name); }

private slots:
    void init()
    {
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("open button") << "XPButton1" << QRect(8, 8, 337, 25) << "Открыть текстовый файл";
        QTest::newRow("pick button") << "XPButton2" << QRect(8, 60, 337, 25)
                                     << "Выбрать из файла строки содержащие фрагмент текста";
        QTest::newRow("save button") << "XPButton3" << QRect(8, 240, 337, 25) << "Сохранить результат в текстовый файл";
        QTest::newRow("site button") << "XPButton4" << QRect(8, 272, 337, 25) << "Посетить сайт разработчика";
        QTest::newRow("exit button") << "XPButton5" << QRect(8, 304, 337, 25)
                                     << "Выход из этой замечательной программы";
        QTest::newRow("fragment box") << "XPEdit1" << QRect(170, 38, 175, 19) << "";
        QTest::newRow("result box") << "Memo1" << QRect(8, 104, 337, 129) << "";
        // The top at -40 plus the height of 21 ends at -19, so the whole list lies above the
        // window's visible area.
        QTest::newRow("source list") << "ComboBox1" << QRect(8, -40, 185, 21) << "";
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QWidget* widget = control(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        // The casts choose what text means: a caption for a button, the contents for a line edit.
        // A widget that is neither, such as the result box, has only its geometry compared, and
        // its empty text column goes unused.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QCOMPARE(button->text(), text);
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            QCOMPARE(edit->text(), text);
    }

    void labelsSitWhereLaidOutAndShowTheirWholeCaption_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QString>("text");
        // The x that the label's right edge may not pass: 170 is the left edge of the fragment
        // box, 345 the right edge of the result box (8 + 337).
        QTest::addColumn<int>("rightLimit");
        QTest::newRow("fragment prompt ends before the fragment box")
            << "Label1" << QPoint(8, 40) << "Введите фрагмент для поиска:" << 170;
        QTest::newRow("result caption stays over the result box")
            << "Label2" << QPoint(8, 88) << "Здесь отображается результат поиска строк с фрагментом:" << 345;
    }
    void labelsSitWhereLaidOutAndShowTheirWholeCaption()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, topLeft);
        QFETCH(QString, text);
        QFETCH(int, rightLimit);
        auto* label = form->findChild<QLabel*>(name);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->pos(), topLeft);
        // The label must be at least as wide as its text in its own font, or the caption would be
        // cut off. Together with the limit below, the first label, starting at 8, may be at most
        // 162 pixels wide.
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text));
        QVERIFY2(label->x() + label->width() <= rightLimit, qPrintable(QString::number(label->width())));
    }

    void buttonCaptionsFitInsideTheirButtons()
    {
        // Leaves 4 pixels free on each side: a button 337 wide has room for a caption of up to
        // 329.
        for (TXPButton* button : {form->XPButton1, form->XPButton2, form->XPButton3, form->XPButton4, form->XPButton5})
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= button->width() - 2 * 4,
                     qPrintable(button->text()));
    }

    void windowIsFixedSmallAndClassic()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Выборщик из спам листов"));
        QCOMPARE(form->size(), QSize(352, 338));
        // Equal minimum and maximum sizes keep the user from resizing the window.
        QCOMPARE(form->minimumSize(), QSize(352, 338));
        QCOMPARE(form->maximumSize(), QSize(352, 338));
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(form->windowFlags() & Qt::WindowSystemMenuHint);
        QCOMPARE(form->font().pixelSize(), 11);
        const QByteArray sample = "Здесь отображается результат";
        // Scintilla measures the sample as bytes in its default style, Qt as a decoded string in
        // the window's font. Widths within 2 pixels of each other show that the result box draws
        // its text like the rest of the window, with room for rounding.
        const std::intptr_t boxWidth =
            EditorCalls(*form->Memo1)(QsciScintilla::SCI_TEXTWIDTH, QsciScintilla::STYLE_DEFAULT, sample.constData());
        const int windowWidth = QFontMetrics(form->font()).horizontalAdvance(QString::fromUtf8(sample));
        QVERIFY2(qAbs(boxWidth - windowWidth) <= 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(boxWidth).arg(windowWidth)));
        QCOMPARE(form->findChildren<TXPThemeAPI*>().size(), 1);
        QVERIFY(QApplication::windowIcon().availableSizes().contains(QSize(256, 256)));
        QVERIFY(QApplication::windowIcon().availableSizes().contains(QSize(16, 16)));
    }

    void sourceListIsNeverShown()
    {
        QVERIFY(!form->ComboBox1->isVisible());
        QCOMPARE(form->ComboBox1->focusPolicy(), Qt::NoFocus);
    }

    void fragmentBoxHasItsTooltipAndNoLengthLimit()
    {
        QCOMPARE(form->XPEdit1->toolTip(), QStringLiteral("Например [.ru] для поиска руских доменов в спам листе"));
        // A QLineEdit cuts its text at 32767 characters by default, so 40000 survive only if that
        // limit was raised.
        const QString longFragment(40000, QLatin1Char('x'));
        form->XPEdit1->setText(longFragment);
        QCOMPARE(form->XPEdit1->text(), longFragment);
    }

    void focusStartsInTheResultBoxAndTabWalksTheLayoutOrder()
    {
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // test waits for activation before asking for it.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), form->Memo1);
        // Focus starts in Memo1, so seven Tabs make a full round and end there again. The hidden
        // source list must not turn up on the way.
        const QStringList expected = {"XPButton1", "XPButton2", "XPEdit1", "XPButton3",
                                      "XPButton4", "XPButton5", "Memo1"};
        QStringList walked;
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, expected);
        QVERIFY2(form->Memo1->Bytes().view().empty(), "Tab must not type into the result box");

        // Shift+Tab reaches a widget as Key_Backtab, and from the result box it must step back to
        // the exit button.
        QTest::keyClick(form->Memo1, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form->XPButton5);
    }

    void buttonsClickOnEnterAndSpace()
    {
        // Return, Space and the mouse must each emit clicked once, which makes 3.
        QSignalSpy clicks(form->XPButton4, &QAbstractButton::clicked);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->XPButton4->setFocus();
        QTest::keyClick(form->XPButton4, Qt::Key_Return);
        QTest::keyClick(form->XPButton4, Qt::Key_Space);
        QTest::mouseClick(form->XPButton4, Qt::LeftButton);
        QCOMPARE(clicks.count(), 3);
    }

    void exitButtonClosesTheWindowLikeItsCloseBox()
    {
        QVERIFY(form->isVisible());
        QTest::mouseClick(form->XPButton5, Qt::LeftButton);
        // The form is still read after the click, so closing must hide it without deleting it at
        // once.
        QVERIFY(!form->isVisible());
    }

    void errorBoxText_data()
    {
        // A full stop is added only after a final letter or digit: "Error 5" becomes "Error 5.",
        // while "x " ends in a blank and stays as it is.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("letter gets a full stop") << "Cannot open file C:\\list.txt" << "Cannot open file C:\\list.txt.";
        QTest::newRow("digit gets a full stop") << "Error 5" << "Error 5.";
        QTest::newRow("full stop kept single") << "Done." << "Done.";
        QTest::newRow("exclamation left alone") << "Stop!" << "Stop!";
        QTest::newRow("bracket left alone") << "(x)" << "(x)";
        QTest::newRow("trailing blank left alone") << "x " << "x ";
        QTest::newRow("empty stays empty") << "" << "";
        QTest::newRow("Cyrillic letter gets a full stop") << "Ошибка" << "Ошибка.";
        // clang-format on
    }
    void errorBoxText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::errorBoxText(message), shown);
    }

    // Last: it runs the application's own event loop to its end.
    void programEndsWithExitCodeZeroWhenItsWindowCloses()
    {
        // The fixture's window goes first, so that it isn't still open when the new one closes.
        form.reset();
        TForm1* main = nullptr;
        Application()->CreateForm(&main);
        // Run blocks until the loop ends, so the close is queued beforehand and happens once the
        // loop is turning.
        QTimer::singleShot(0, main, [main] { main->close(); });
        QCOMPARE(Application()->Run(), 0);
    }
};

VELQUOR_GUI_TEST_MAIN(WindowLayoutTest)
#include "WindowLayoutTest.moc"
