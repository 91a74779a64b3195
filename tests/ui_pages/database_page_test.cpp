// The Database page offscreen, on a copy of the demo project whose queue is a SQLite file of
// the sample documents, reached through the real SQLite driver.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/main_window/database_page.h"
#include "app/main_window/database_progress_view.h"
#include "app/main_window/job_panels.h"
#include "project/project_loaders.h"
#include "store/notation.h"
#include "ui_pages/pages_fixture.h"

namespace lorvane {
namespace {

using testing::DemoProject;

// Keeps the event loop turning for up to 60 seconds, which lets the run and the page go on. On a
// timeout the macro returns from this helper alone, and the test continues with its own checks.
void wait_for_the_run(DatabasePage& page) {
  QTRY_VERIFY_WITH_TIMEOUT(!page.is_running(), 60000);
}

// Orange marks the active sub-configuration. Both conditions count, since a child widget does not
// paint its palette's window colour unless autoFillBackground is on.
bool is_orange(const JobPanels::Panel& panel) {
  return panel.box->autoFillBackground() &&
         panel.box->palette().color(QPalette::Window) == QColor(255, 165, 0);
}

// Follows edits from the page into the session and job.txt, then back again by a reload and by
// Discard. The steps build on each other, so their order matters.
TEST(DatabasePage, ShowsTheJobAndSavesWhatIsEditedOnIt) {
  DemoProject demo(1, false);
  DatabasePage page(demo.session);
  EXPECT_EQ(page.table_field()->text(), "xml_files");
  EXPECT_EQ(page.limit_field()->text(), "1000");
  EXPECT_EQ(page.path_column_field()->text(), "xml_path");
  EXPECT_EQ(page.order_column_field()->text(), "id");
  // The job keeps column and direction in one string, and the page splits it over two controls;
  // the save below joins them again as "created_at DESC".
  EXPECT_EQ(page.order_direction()->currentText(), "ASC");
  ASSERT_EQ(page.job_list()->count(), 1);
  ASSERT_EQ(page.job_panels()->panels().size(), 1u);
  EXPECT_TRUE(is_orange(page.job_panels()->panels()[0]));
  // The parser's selected sub-configuration follows the page's edits.
  const auto selected = [&] {
    // Evaluated anew at each call and turned into text, so two conditions can be compared as
    // strings.
    return write(demo.session.parser_state.selected_where_condition_content);
  };
  // Counts from 0; at() throws for a missing sub-configuration, which fails the test instead of
  // reading past the end.
  const auto block = [&](std::size_t i) {
    return write(lookup(demo.session.project_state.job_content, "where-condition")
                     .as_block()
                     .values()
                     .at(i));
  };

  // A second sub-configuration, filled and made active.
  QTest::mouseClick(page.job_panels()->add_button(), Qt::LeftButton);
  ASSERT_EQ(page.job_panels()->panels().size(), 2u);
  ASSERT_EQ(page.job_list()->count(), 2);
  // This reference is good until the save rebuilds the panels, which is why the result is read
  // through a fresh one, "saved".
  const auto& second = page.job_panels()->panels()[1];
  ASSERT_EQ(second.rows.size(), 1u);
  EXPECT_EQ(second.rows[0].first->placeholderText(), "column name");
  EXPECT_EQ(second.rows[0].second->placeholderText(), "value(s)");
  second.rows[0].first->setText("created");
  second.rows[0].second->setText("2024-01-01 2024-01-31");
  QTest::mouseClick(second.save, Qt::LeftButton);
  // Lets work queued by the click finish before the panels are looked at again.
  QApplication::processEvents();
  const auto& saved = page.job_panels()->panels()[1];
  ASSERT_EQ(saved.rows.size(), 2u);  // the stored pair and an empty row
  EXPECT_EQ(saved.rows[0].second->text(), "2024-01-01 2024-01-31");
  page.job_list()->setCurrentIndex(1);
  // setCurrentIndex alone does not emit activated, the signal for a user's choice, so it is sent
  // by hand.
  emit page.job_list()->activated(1);
  EXPECT_FALSE(is_orange(page.job_panels()->panels()[0]));
  EXPECT_TRUE(is_orange(page.job_panels()->panels()[1]));
  EXPECT_NE(selected().find("created"), std::string::npos) << selected();

  page.table_field()->setText("queue");
  page.limit_field()->setText("25");
  page.order_column_field()->setText("created_at");
  // Index 1 is the descending order, as the stored "created_at DESC" shows below.
  page.order_direction()->setCurrentIndex(1);
  QTest::mouseClick(page.save_button(), Qt::LeftButton);
  EXPECT_EQ(page.message_line()->text(), "new job-content saved");

  // Emptied so that the values checked next can come from job.txt alone and not from what the page
  // left in the session.
  demo.session.project_state.job_content = Value();
  ASSERT_FALSE(load_project_job(demo.session));
  const Value& job = demo.session.project_state.job_content;
  // The job number counts from 1 while the list counts from 0: index 1 was made active, so 2 is
  // stored.
  EXPECT_EQ(lookup(job, "job-number").as_integer(), 2);
  EXPECT_EQ(lookup(job, "xml-table-name").as_string(), "queue");
  // The typed text "25" is stored as a number, not as a string.
  EXPECT_EQ(lookup(job, "limit").as_integer(), 25);
  EXPECT_EQ(lookup(job, "order_by").as_string(), "created_at DESC");
  Value second_block = lookup(job, "where-condition").as_block().values().at(1);
  // The single field "2024-01-01 2024-01-31" is split at the space into two strings.
  EXPECT_EQ(write(lookup(second_block, "created")), "[\"2024-01-01\" \"2024-01-31\"]");

  // A refused field says why on the message line and writes nothing.
  page.limit_field()->setText("lots");
  QTest::mouseClick(page.save_button(), Qt::LeftButton);
  EXPECT_EQ(page.message_line()->text(),
            "[ERROR] Job not saved: limit must be a whole number above 0, not \"lots\"");

  // Removing the active sub-configuration activates the first; Discard reads job.txt again.
  QTest::mouseClick(page.job_panels()->panels()[1].remove, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(page.job_panels()->panels().size(), 1u);
  EXPECT_EQ(page.job_list()->count(), 1);
  // The removed sub-configuration was the active one, so the parser's selection must move to the
  // one that is left.
  EXPECT_EQ(selected(), block(0));
  QTest::mouseClick(page.discard_button(), Qt::LeftButton);
  QApplication::processEvents();
  // The removal was not saved, so reading the file again restores the second panel.
  EXPECT_EQ(page.job_panels()->panels().size(), 2u);
  // Finding 25 and not "lots" also shows that the refused save left job.txt alone.
  EXPECT_EQ(page.limit_field()->text(), "25");
  EXPECT_EQ(selected(), block(1)) << "job.txt's active sub-configuration";
}

TEST(DatabasePage, RunsTheQueueToTheEndWithTheProgressBarAtTheTotal) {
  DemoProject demo(1);
  // An assertion, since the rest of the test means nothing if the source is not connected.
  ASSERT_TRUE(demo.session.parser_state.is_source_db_connected);
  DatabasePage page(demo.session);
  // The spies have to exist before Start is pressed, or they would miss the signal.
  QSignalSpy started(&page, &DatabasePage::run_started);
  QSignalSpy finished(&page, &DatabasePage::run_finished);

  QTest::mouseClick(page.count_button(), Qt::LeftButton);
  EXPECT_EQ(page.count_field()->text(), QString::number(demo.rows));

  QTest::mouseClick(page.start_button(), Qt::LeftButton);
  // Checked straight after the click, before the test hands control to the event loop. Save is
  // disabled for the time of the run, so the job cannot be rewritten from the page meanwhile.
  EXPECT_TRUE(page.is_running());
  EXPECT_FALSE(page.save_button()->isEnabled());
  wait_for_the_run(page);
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(finished.count(), 1);

  QProgressBar* bar = page.progress()->bar();
  EXPECT_EQ(bar->maximum(), demo.rows);
  EXPECT_EQ(bar->value(), demo.rows);
  EXPECT_EQ(page.progress()->errors(), 0);
  // waiting() gives text, hence the string. Together with the count of tender rows it shows that
  // each queued document left the queue and one row per document was stored.
  EXPECT_EQ(demo.waiting(), "0");
  EXPECT_EQ(testing::sqlite_value(demo.db, "SELECT COUNT(*) FROM tender"),
            std::to_string(demo.rows));
  const QString log = page.progress()->log()->toPlainText();
  // Running out of documents is logged with an [ERROR] prefix, although it is the normal end of a
  // run; the error counter checked above stays at 0.
  EXPECT_TRUE(log.contains("[ERROR] No files for processing")) << log.toStdString();
  EXPECT_TRUE(log.endsWith("Finished: no more documents waiting")) << log.toStdString();
  EXPECT_EQ(page.processed_field()->text(), QString::number(demo.rows));
  EXPECT_EQ(page.message_line()->text(), "No files for processing");

  // The emptied queue leaves the run flag set: the button reads Stop, and pressing it only
  // clears the flag.
  EXPECT_EQ(page.start_button()->text(), "Stop");
  QTest::mouseClick(page.start_button(), Qt::LeftButton);
  EXPECT_FALSE(page.is_running());
  EXPECT_EQ(page.start_button()->text(), "Start");
  EXPECT_EQ(page.processed_field()->text(), "0");
  // Still 1, so the press on Stop did not begin a second run.
  EXPECT_EQ(started.count(), 1);
  // The log of the run stays.
  EXPECT_EQ(page.progress()->log()->toPlainText(), log);
}

TEST(DatabasePage, StopEndsARunningLoopBeforeItsNextDocument) {
  DemoProject demo(100);
  ASSERT_TRUE(demo.session.parser_state.is_source_db_connected);
  DatabasePage page(demo.session);
  // The signal arrives repeatedly during a run; this flag limits the test to a single press.
  bool pressed = false;
  QObject::connect(page.progress(), &DatabaseProgressView::processed_changed, &page,
                   [&](int processed) {
                     // Waits for at least one finished document, so that the stop falls inside the
                     // loop and not before it.
                     if (processed < 1 || pressed) return;
                     // Set before the click, because the click is handled inside this handler and
                     // a further signal must not press again.
                     pressed = true;
                     // Pressed while the loop runs: the window handles the click meanwhile.
                     QTest::mouseClick(page.start_button(), Qt::LeftButton);
                     // The button stays disabled until the loop has really ended; further down it
                     // is checked to be enabled again.
                     EXPECT_FALSE(page.start_button()->isEnabled());
                   });
  QTest::mouseClick(page.start_button(), Qt::LeftButton);
  wait_for_the_run(page);
  ASSERT_TRUE(pressed);

  const int processed = page.progress()->bar()->value();
  EXPECT_GE(processed, 1);
  // Fewer than the total proves that the run was cut short and did not simply reach the end.
  EXPECT_LT(processed, demo.rows);
  // Nothing is lost or done twice: with 10 rows and 3 processed, 7 must still be waiting.
  EXPECT_EQ(demo.waiting(), std::to_string(demo.rows - processed));
  // A stopped run clears the flag, so the button goes back to Start without another press, unlike
  // after an emptied queue.
  EXPECT_FALSE(demo.session.parser_state.is_process_active);
  EXPECT_EQ(page.start_button()->text(), "Start");
  EXPECT_TRUE(page.start_button()->isEnabled());
  const QString log = page.progress()->log()->toPlainText();
  EXPECT_TRUE(log.contains("[Warning] Parsing was stopped!")) << log.toStdString();
  EXPECT_TRUE(log.endsWith("Stopped: Parsing was stopped!")) << log.toStdString();

  // Start again: the run goes on with the rows still waiting and empties the queue.
  QTest::mouseClick(page.start_button(), Qt::LeftButton);
  wait_for_the_run(page);
  EXPECT_EQ(demo.waiting(), "0");
  // The second run counts from zero over the rows that were left: 10 rows with 3 done before give
  // 7 here.
  EXPECT_EQ(page.progress()->bar()->value(), demo.rows - processed);
}

TEST(DatabasePage, StartWithoutAConnectionSaysSoAndLeavesNoRunFlagBehind) {
  // The false argument leaves the source unconnected, while the queue itself still has its rows.
  DemoProject demo(1, false);
  DatabasePage page(demo.session);
  QTest::mouseClick(page.start_button(), Qt::LeftButton);
  wait_for_the_run(page);
  EXPECT_FALSE(demo.session.parser_state.is_process_active);
  // The message line carries the short code, and the log has the readable sentence.
  EXPECT_EQ(page.message_line()->text(), "No-DB-Connection");
  EXPECT_TRUE(page.progress()->log()->toPlainText().contains("Not connected to the source"));
  // The refused start must not take a document from the queue.
  EXPECT_EQ(demo.waiting(), std::to_string(demo.rows));
}

TEST(DatabasePage, BusyElsewhereNoRunStarts) {
  DemoProject demo(1);
  DatabasePage page(demo.session);
  // Busy blocks both starting and counting; lifting it has to give the start button back.
  page.set_busy(true);
  EXPECT_FALSE(page.start_button()->isEnabled());
  EXPECT_FALSE(page.count_button()->isEnabled());
  page.set_busy(false);
  EXPECT_TRUE(page.start_button()->isEnabled());
}

TEST(DatabasePageScreenshot, DuringARun) {
  DemoProject demo(100);
  DatabasePage page(demo.session);
  page.resize(1310, 640);
  page.show();
  bool saved = false;
  QObject::connect(page.progress(), &DatabaseProgressView::processed_changed, &page,
                   [&](int processed) {
                     // Takes one picture, at the first report from a third of the queue on. The
                     // division drops the remainder, so 10 rows give a threshold of 3.
                     if (saved || processed < demo.rows / 3) return;
                     saved = true;
                     page.progress()->show_processed(processed, true);
                     testing::save_screenshot(page, "database-page-running");
                   });
  QTest::mouseClick(page.start_button(), Qt::LeftButton);
  wait_for_the_run(page);
  // Fails if the run ended without a report that reached the threshold, in which case no picture
  // was taken during it.
  EXPECT_TRUE(saved);
  testing::save_screenshot(page, "database-page-finished");
}

}  // namespace
}  // namespace lorvane
