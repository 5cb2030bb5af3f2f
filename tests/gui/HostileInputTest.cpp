// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs a careless or hostile world hands the window: odd file names,
// giant fragments, foreign encodings, and a user who never stops clicking.

#include "GuiTestMain.h"
#include "ResidentMemory.h"
#include "Sanitizer.h"
#include "SpecialFiles.h"
#include "WindowFixture.h"

#include <QTest>

#include <memory>
#include <string>

using namespace std::string_literals;

// Drives the window through its file dialogs and picks with input at the edges: unusual file
// names, a very long fragment, a list in Windows-1251 and long runs of opens and picks. What comes
// out is compared byte for byte with what went in.
class HostileInputTest : public QObject, WindowFixture {
    Q_OBJECT

private slots:
    void init() { QVERIFY(showWindow()); }
    void cleanup() { closeWindow(); }

    void oddFileNamesOpenAndSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks") << "my list  of mails.txt";
        QTest::newRow("Cyrillic") << "список адресов.txt";
        QTest::newRow("leading dash") << "-rf --list.txt";
        QTest::newRow("dollar and backquotes") << "'$(x)' `y`.txt";
        // These names need a file system that allows line breaks and double quotes, so the rows
        // exist only there.
        if (namesTakeControlsAndQuotes) {
            QTest::newRow("newline inside") << "two\nlines.txt";
            QTest::newRow("quotes and dollar") << "'$(x)' \"`y`\".txt";
        }
    }
    void oddFileNamesOpenAndSave()
    {
        QFETCH(QString, name);
        DialogAnswers dialogs;
        MessageBoxWatcher boxes;
        const std::string list = dir->write(name.toStdString(), "a.ru\r\nb.com\r\n");
        open(q(list), dialogs);
        QCOMPARE(pick(".ru"), "a.ru\r\n"s);
        const std::string saved = dir->file("out " + name.toStdString());
        save(q(saved), dialogs);
        // Neither an error nor a question about replacing a file may have come up.
        QCOMPARE(boxes.shown, 0);
        QCOMPARE(TempDir::read(saved), "a.ru\r\n"s);
    }

    void aFragmentOfTenThousandBytes()
    {
        const std::string fragment(10000, 'k');
        DialogAnswers dialogs;
        // The second line is one "k" short of the fragment and must not be found.
        open(q(dir->write("list.txt", "x" + fragment + "y\r\n" + std::string(9999, 'k') + "\r\n")), dialogs);
        QCOMPARE(pick(QString::fromStdString(fragment)), "x" + fragment + "y\r\n");
    }

    void aCyrillicFragmentIsMatchedInTheListsCodePage()
    {
        // "почта" in Windows-1251: the typed letters become the list's own
        // bytes, and the line comes out with those bytes untouched.
        const std::string cp1251Line = "\xEF\xEE\xF7\xF2\xE0@mail.ru";
        DialogAnswers dialogs;
        open(q(dir->write("cp1251.txt", cp1251Line + "\r\nother\r\n")), dialogs);
        QCOMPARE(pick(QStringLiteral("почта")), cp1251Line + "\r\n");
        QCOMPARE(pick(QStringLiteral("@mail")), cp1251Line + "\r\n");
        // The word shares its first five letters with the line, so a match on the beginning alone
        // would fail here.
        QCOMPARE(pick(QStringLiteral("почтальон")), ""s);
    }

    void aThousandPicksAndAHundredOpensDoNotGrowMemory()
    {
        std::string list, ruLines;
        for (int i = 0; i < 20000; ++i) {
            const std::string line = "user" + std::to_string(i) + (i % 9 ? "@mail.com\r\n" : "@mail.ru\r\n");
            list += line;
            if (i % 9 == 0)
                ruLines += line;
        }
        const QString path = q(dir->write("list.txt", list));
        DialogAnswers dialogs;

        const auto round = [&](int opens, int picks) {
            for (int i = 0; i < opens; ++i)
                open(path, dialogs);
            // Alternating fragments make each pick replace the result before it.
            for (int i = 0; i < picks; ++i)
                pick(i % 2 ? QStringLiteral(".ru") : QStringLiteral("user1"));
            QApplication::processEvents();
        };
        // A first round lets caches and buffers reach their working size, so the second measures
        // growth alone.
        round(10, 100);
        const long settled = residentKb();
        round(100, 1000);
        const long after = residentKb();
        QCOMPARE(pick(QStringLiteral(".ru")), ruLines);
        // Skipped only after the result was compared, so that check holds under the sanitizer too.
        if (underAddressSanitizer)
            QSKIP("the sanitizer holds freed memory back; its leak checker stands in for this check");
        // The list is about 387,000 bytes. One copy kept per open would add nearly 39 million over
        // 100 opens, well past the 20 MB allowed.
        QVERIFY2(after - settled < 20L * 1024,
                 qPrintable(QStringLiteral("grew from %1 kB to %2 kB").arg(settled).arg(after)));
    }
};

VELQUOR_GUI_TEST_MAIN(HostileInputTest)
#include "HostileInputTest.moc"
