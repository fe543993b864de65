// The watched recordings folder driven one timer period at a time over a
// temporary folder: what is there at the start is never queued, a new file
// is queued once and only after it has stopped growing for the wait time,
// the label texts, the start and stop of monitoring with its decodes file,
// unusable folders, and files that vanish while watched.
#include "watchfolder/WatchedFolder.h"

#include "model/PreferencesRecord.h"
#include "model/Prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FakeHost : public WatchedFolderHost {
public:
    void setCheckingLabelText(const QString &text) override
    {
        label = text;
        labels.append(text);
    }
    void setCheckingLabelVisible(bool visible) override { labelVisible = visible; }
    bool currentTimestampVisible() const override { return decoding; }
    void appendToQueue(const QString &path) override { queued.append(path); }
    void saveDecodes(const QString &file) override { saved.append(file); }
    void setSaveFolderItem(const QString &file) override
    {
        saveFolderItem = file;
        saveFolderItemSet = true;
    }
    void setMonitorChecked(bool checked) override { monitorChecked = checked; }

    QString label;
    QStringList labels; // every text set, in order
    bool labelVisible = true;
    bool decoding = false;
    QStringList queued;
    QStringList saved;
    QString saveFolderItem;
    bool saveFolderItemSet = false;
    bool monitorChecked = false;
};

class WatchedFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = Prompts::install(&prompts);
        settings.iqMonitorDirectory = dir.path();
        settings.fileWaitTime = 0;
    }
    void TearDown() override { Prompts::install(previous); }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Creates or grows a file to `size` bytes (sparse: no data is written).
    void setSize(const QString &name, qint64 size)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(size));
    }

    // Starts monitoring, answering the decodes-file dialog with `decodes` (empty: cancel).
    void start(const QString &decodes = QString())
    {
        if (!decodes.isEmpty())
            prompts.saveAnswers.push_back(decodes);
        EXPECT_TRUE(watcher.onFileMonitorIqFileDirectory());
        ASSERT_TRUE(watcher.checkingForNewFiles);
    }

    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            watcher.onCheckForNewFileTimer();
    }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Prompts *previous = nullptr;
    PreferencesRecord settings;
    FakeHost host;
    WatchedFolder watcher{host, settings, prompts, QStringLiteral("decodes (*.dec)")};
};

TEST_F(WatchedFolderTest, TheWorkedTimingWithAWaitOfThree)
{
    settings.fileWaitTime = 3;
    start();
    const qint64 mib = 1024 * 1024;
    setSize(QStringLiteral("rec.wav"), 10 * mib);
    tick(); // tick 0: found
    EXPECT_EQ(host.label, QStringLiteral("Found new file: rec.wav"));
    setSize(QStringLiteral("rec.wav"), 20 * mib);
    tick(); // tick 1: larger
    EXPECT_EQ(host.label, QStringLiteral("Watching new file: rec.wav 20 MB"));
    for (int s = 0; s <= 3; ++s) { // ticks 2 to 5
        tick();
        EXPECT_EQ(host.label, QStringLiteral("Verifying new file is finished: rec.wav %1 seconds").arg(s));
    }
    EXPECT_TRUE(host.queued.isEmpty());
    tick(); // tick 6
    EXPECT_EQ(host.label, QStringLiteral("Ready to process new file: rec.wav"));
    EXPECT_EQ(host.queued, QStringList{path(QStringLiteral("rec.wav"))});
    EXPECT_TRUE(watcher.currentNewFile.isEmpty());
    tick(10);
    EXPECT_EQ(host.queued.size(), 1);
    EXPECT_EQ(host.label, QStringLiteral("Checking for new I/Q files in ") + QDir::toNativeSeparators(dir.path()));
}

TEST_F(WatchedFolderTest, FilesThereAtTheStartAreNeverQueued)
{
    setSize(QStringLiteral("old.wav"), 1000);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("old folder")));
    start();
    EXPECT_EQ(watcher.existingCheckFiles, (QStringList{QStringLiteral("old folder"), QStringLiteral("old.wav")}));
    for (int i = 0; i < 6; ++i) { // still growing: ignored all the same
        setSize(QStringLiteral("old.wav"), 2000 + i);
        tick();
    }
    EXPECT_TRUE(host.queued.isEmpty());
    EXPECT_TRUE(watcher.currentNewFile.isEmpty());
}

TEST_F(WatchedFolderTest, WrittenInStepsIsQueuedOnceAfterItStopsGrowing)
{
    start();
    const QString name = QStringLiteral("growing.raw");
    // Growth at any tick sets the count back; with a wait of 0 the file goes
    // at the second consecutive tick without growth.
    const qint64 sizes[] = {0, 100, 100, 5000, 5000, 5000};
    const bool queuedAfter[] = {false, false, false, false, false, true};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        setSize(name, sizes[i]);
        tick();
        EXPECT_EQ(!host.queued.isEmpty(), queuedAfter[i]) << "tick " << i;
    }
    // Deleted and written again under the same name: known, not queued again.
    ASSERT_TRUE(QFile::remove(path(name)));
    setSize(name, 9000);
    tick(5);
    EXPECT_EQ(host.queued, QStringList{path(name)});
}

TEST_F(WatchedFolderTest, ShrinkingCountsAsNotGrowingAndAnEmptyFileIsQueued)
{
    settings.fileWaitTime = 1;
    start();
    setSize(QStringLiteral("a"), 3000);
    tick();
    setSize(QStringLiteral("a"), 0); // shrinks: not stored, counts as no growth
    {
        QFile f(path(QStringLiteral("a")));
        ASSERT_TRUE(f.resize(1000));
    }
    tick(2);
    EXPECT_EQ(watcher.currentNewFileLength, 3000u);
    tick();
    EXPECT_EQ(host.queued.size(), 1);

    setSize(QStringLiteral("b"), 0);
    tick(4); // found, then 0 and 1 seconds, then ready: the fourth tick
    EXPECT_EQ(host.queued.size(), 2);
}

TEST_F(WatchedFolderTest, SeveralNewFilesOneAtATimeInListingOrder)
{
    start();
    setSize(QStringLiteral("b.wav"), 10);
    setSize(QStringLiteral("a.wav"), 10);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("c sub")));
    tick(); // found a.wav
    EXPECT_EQ(host.label, QStringLiteral("Found new file: a.wav"));
    tick(2); // 0 seconds, then ready: b.wav is found in the same tick
    EXPECT_EQ(host.queued, QStringList{path(QStringLiteral("a.wav"))});
    EXPECT_EQ(
        host.labels.mid(host.labels.size() - 3),
        (QStringList{QStringLiteral("Checking for new I/Q files in ") + QDir::toNativeSeparators(dir.path()),
                     QStringLiteral("Ready to process new file: a.wav"), QStringLiteral("Found new file: b.wav")}));
    tick(2);
    tick(2); // a sub-folder is watched and queued like a file
    EXPECT_EQ(host.queued, (QStringList{path(QStringLiteral("a.wav")), path(QStringLiteral("b.wav")),
                                        path(QStringLiteral("c sub"))}));
}

TEST_F(WatchedFolderTest, AFileRemovedBeforeItIsQueuedIsForgotten)
{
    settings.fileWaitTime = 3;
    start();
    setSize(QStringLiteral("partial.tmp"), 500);
    tick(2);
    ASSERT_EQ(watcher.currentNewFile, path(QStringLiteral("partial.tmp")));
    // Renamed away by the receiver: the new name is found in the same tick.
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("partial.tmp")), path(QStringLiteral("final.wav"))));
    tick();
    EXPECT_EQ(watcher.currentNewFile, path(QStringLiteral("final.wav")));
    EXPECT_EQ(host.label, QStringLiteral("Found new file: final.wav"));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("final.wav"))));
    tick(10);
    EXPECT_TRUE(host.queued.isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_TRUE(watcher.currentNewFile.isEmpty());
}

TEST_F(WatchedFolderTest, StartingAndStoppingMonitoring)
{
    // Off: the timer only hides the label.
    host.labelVisible = true;
    tick();
    EXPECT_FALSE(host.labelVisible);
    EXPECT_TRUE(host.labels.isEmpty());

    // On: the decodes are saved at once into the chosen file, which becomes
    // the auto-save target; the item is checked.
    const QString decodes = path(QStringLiteral("log.dec"));
    start(decodes);
    EXPECT_EQ(host.saved, QStringList{decodes});
    EXPECT_EQ(host.saveFolderItem, decodes);
    EXPECT_TRUE(host.monitorChecked);
    tick();
    EXPECT_TRUE(host.labelVisible);

    // A file being watched when monitoring stops is forgotten when it starts
    // again, and then counts as existing.
    setSize(QStringLiteral("x.wav"), 10);
    tick();
    ASSERT_FALSE(watcher.currentNewFile.isEmpty());
    EXPECT_TRUE(watcher.onFileMonitorIqFileDirectory());
    EXPECT_FALSE(watcher.checkingForNewFiles);
    EXPECT_FALSE(host.monitorChecked);
    EXPECT_EQ(watcher.currentNewFile, path(QStringLiteral("x.wav"))); // kept while off
    tick(5);
    EXPECT_TRUE(host.queued.isEmpty());

    // Cancelled dialog: monitoring starts without an auto-save target.
    start();
    EXPECT_EQ(host.saved.size(), 1);
    EXPECT_TRUE(host.saveFolderItem.isEmpty());
    EXPECT_TRUE(watcher.currentNewFile.isEmpty());
    tick(5);
    EXPECT_TRUE(host.queued.isEmpty()); // x.wav was there at the start
}

TEST_F(WatchedFolderTest, UnusableSettingsRefuseToStart)
{
    const QString file = path(QStringLiteral("plain file"));
    setSize(QStringLiteral("plain file"), 1);
    struct Case {
        QString setting;
        QString message;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("Cannot check for new I/Q files, directory not set ")},
        {path(QStringLiteral("gone")),
         QStringLiteral("Cannot check for new I/Q files, specified location does not exist ")
             + path(QStringLiteral("gone"))},
        {file, QStringLiteral("Cannot check for new I/Q files, specified location is not a directory ") + file},
        {QStringLiteral("/tmp/a") + QChar(u'\0') + QStringLiteral("b"),
         QStringLiteral("Could not open the directory /tmp/a") + QChar(u'\0') + QStringLiteral("b")},
    };
    for (const Case &c : cases) {
        settings.iqMonitorDirectory = c.setting;
        prompts.messages.clear();
        prompts.saveAnswers = {path(QStringLiteral("never.dec"))};
        host.monitorChecked = true; // must not be touched
        EXPECT_TRUE(watcher.onFileMonitorIqFileDirectory());
        EXPECT_EQ(prompts.messages, QStringList{c.message});
        EXPECT_FALSE(watcher.checkingForNewFiles);
        EXPECT_TRUE(host.monitorChecked);
        EXPECT_EQ(prompts.saveAnswers.size(), 1u); // no save dialog
        EXPECT_TRUE(host.saved.isEmpty());
        EXPECT_FALSE(host.saveFolderItemSet);
    }
}

TEST_F(WatchedFolderTest, AFolderThatGoesAwayIsReportedAndWatchingResumes)
{
    const QString sub = path(QStringLiteral("incoming"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("incoming")));
    settings.iqMonitorDirectory = sub + QLatin1Char('/');
    start();
    QFile(sub + QStringLiteral("/r.wav")).open(QIODevice::WriteOnly);
    tick();
    ASSERT_EQ(watcher.currentNewFile, sub + QStringLiteral("/r.wav"));

    ASSERT_TRUE(QDir(sub).removeRecursively());
    tick(3);
    EXPECT_EQ(host.label,
              QStringLiteral("Cannot check for new I/Q files, specified location is not a directory incoming"));
    settings.iqMonitorDirectory.clear();
    tick();
    EXPECT_EQ(host.label, QStringLiteral("Cannot check for new I/Q files, directory not set "));

    // Another folder set while monitoring: its unknown items are new files.
    settings.iqMonitorDirectory = dir.path();
    tick(); // the watched file has gone: forgotten; nothing new yet
    EXPECT_TRUE(watcher.currentNewFile.isEmpty());
    EXPECT_TRUE(host.queued.isEmpty());
    setSize(QStringLiteral("plain"), 1);
    tick(3);
    EXPECT_EQ(host.queued, QStringList{path(QStringLiteral("plain"))});
}

TEST_F(WatchedFolderTest, LabelHiddenWhileDecodingButWatchingGoesOn)
{
    start();
    host.decoding = true;
    setSize(QStringLiteral("n.wav"), 1);
    tick(3);
    EXPECT_FALSE(host.labelVisible);
    EXPECT_EQ(host.queued.size(), 1);
    host.decoding = false;
    tick();
    EXPECT_TRUE(host.labelVisible);
}

TEST_F(WatchedFolderTest, SetIQFileDirectory)
{
    settings.iqMonitorDirectory = QStringLiteral("/somewhere");
    EXPECT_TRUE(watcher.onFileSetIqFileDirectory()); // cancelled
    EXPECT_EQ(settings.iqMonitorDirectory, QStringLiteral("/somewhere"));
    prompts.folderAnswers.push_back(dir.path() + QStringLiteral("/"));
    EXPECT_TRUE(watcher.onFileSetIqFileDirectory());
    EXPECT_EQ(settings.iqMonitorDirectory, QDir::toNativeSeparators(dir.path()));
    EXPECT_FALSE(watcher.checkingForNewFiles);
    // The dialog opens at the folder already set; two characters or fewer count as none.
    EXPECT_EQ(prompts.startFolders.value(0), QStringLiteral("/somewhere"));
    settings.iqMonitorDirectory = QStringLiteral("/a");
    watcher.onFileSetIqFileDirectory();
    EXPECT_EQ(prompts.startFolders.value(2), QString());
}

// What a quit would leave behind: the watched file, then the items the scans
// have yet to find, in the order they would be queued; never what was there
// at the start, what was queued or what has gone, and nothing while
// monitoring is off (starting it again makes them existing files).
TEST_F(WatchedFolderTest, WaitingFilesAreTheWatchedOneThenTheUnfoundInScanOrder)
{
    setSize(QStringLiteral("old.wav"), 10);
    EXPECT_TRUE(watcher.waitingFiles().isEmpty()) << "monitoring is off";
    start();
    EXPECT_TRUE(watcher.waitingFiles().isEmpty());

    setSize(QStringLiteral("c.wav"), 10);
    setSize(QStringLiteral("b.wav"), 10);
    setSize(QStringLiteral("a.wav"), 10);
    const QStringList all = {path(QStringLiteral("a.wav")), path(QStringLiteral("b.wav")),
                             path(QStringLiteral("c.wav"))};
    EXPECT_EQ(watcher.waitingFiles(), all) << "not found by a scan yet";
    tick(); // a.wav is watched
    ASSERT_EQ(watcher.currentNewFile, all[0]);
    EXPECT_EQ(watcher.waitingFiles(), all);
    tick(2); // a.wav queued, b.wav watched
    ASSERT_EQ(host.queued, QStringList{all[0]});
    EXPECT_EQ(watcher.waitingFiles(), all.mid(1));

    // An unusable folder setting leaves the watched file alone to name.
    settings.iqMonitorDirectory.clear();
    EXPECT_EQ(watcher.waitingFiles(), QStringList{all[1]});
    settings.iqMonitorDirectory = dir.path();
    // A watched file that has gone is not named.
    ASSERT_TRUE(QFile::remove(all[1]));
    EXPECT_EQ(watcher.waitingFiles(), QStringList{all[2]});

    EXPECT_TRUE(watcher.onFileMonitorIqFileDirectory()); // off
    EXPECT_TRUE(watcher.waitingFiles().isEmpty());
}

} // namespace
