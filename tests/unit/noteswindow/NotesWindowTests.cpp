// The notes browser in the test process.
#include <gtest/gtest.h>

#include "notes/WhereIsYourSmileRes.h"
#include "tests/support/ProgramRunner.h"
#include "tests/unit/noteswindow/NotesWindowFixture.h"

using namespace testsupport;

TEST_F(NotesWindowTest, ShowsRecordsWithPageText) {
  Create(true);
  Fill({"abc\r\nsecond line\r\n", "Shopping list\r\n  milk\r\n", "third"});
  w->SelectNote(1, true, true);
  EXPECT_EQ(w->PageText(), "Page 2 of 3");
  Shot("records");
}
