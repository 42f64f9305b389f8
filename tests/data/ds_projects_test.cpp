#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/data/app_tables_fixture.h"
#include "data/ds_projects.h"  // last: the table header withdraws the C library's EOF macro
#include "core/window_keys.h"

namespace {

using apptables::AppTablesTest;
using apptables::project;
using data::DS_PROJECTS;
using Names = std::vector<std::string>;

using DsProjectsTest = AppTablesTest;

Names sorted(Names v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::string key24(const std::string& s) {
  std::string k = s;
  k.resize(24, ' ');
  return k;
}

uint32_t recordsIn(const std::string& file) {
  xbase::DBSERVER table(file, true, true);
  return table.USED() ? table.LASTREC() : 0;
}

TEST_F(DsProjectsTest, InsertGroupDefinesAndExtendsProjects) {
  apptables::makeProjects(data, {project("My Project", ""), project("My Project", "N000002"),
                                 project("My Project", "N000003"), project("Other", "")});
  {
    DS_PROJECTS projects;
    ASSERT_TRUE(projects.USED()) << projects.LASTERROR();
    const std::string key = projects.FORMAT("My Project");

    // Define: exactly the listed notes; the project's own row goes, the project stays listed.
    EXPECT_EQ(projects.INSERTGROUP("My Project", {"N000001", "N000002"}, DS_PROJECTS::MODE_DEFINE), 1);
    EXPECT_EQ(sorted(projects.NOTESASARRAY(key)), (Names{"N000001", "N000002"}));
    EXPECT_EQ(projects.PROJECTSASARRAY(), (Names{"<NONE>", "My Project", "Other"}));

    // Insert: the pseudo keys are no notes; a second identical call adds nothing.
    const Names open{windowkeys::N_ADDNEW, windowkeys::N_QUERY, "N000004"};
    EXPECT_EQ(projects.INSERTGROUP("My Project", open, DS_PROJECTS::MODE_INSERT), 1);
    EXPECT_EQ(projects.INSERTGROUP("My Project", open, DS_PROJECTS::MODE_INSERT), 0);
    EXPECT_EQ(sorted(projects.NOTESASARRAY(key)), (Names{"N000001", "N000002", "N000004"}));

    // Defining by a list without one note key would empty the project: nothing is written.
    EXPECT_EQ(projects.INSERTGROUP("My Project", {windowkeys::N_QUERY, windowkeys::N_ADDNEW}, DS_PROJECTS::MODE_DEFINE),
              -1);
    EXPECT_EQ(sorted(projects.NOTESASARRAY(key)), (Names{"N000001", "N000002", "N000004"}));
    // A project without rows is not defined; an unknown mode and "<NONE>" write nothing.
    EXPECT_EQ(projects.INSERTGROUP("Nobody", {"N000001"}, DS_PROJECTS::MODE_DEFINE), -1);
    EXPECT_EQ(projects.INSERTGROUP("My Project", {"N000009"}, 3), -1);
    EXPECT_EQ(projects.INSERTGROUP("<none>", {"N000009"}, DS_PROJECTS::MODE_INSERT), -1);

    // A key listed twice makes one row; a name with leading blanks is stored without them.
    EXPECT_EQ(projects.INSERTGROUP("  Fresh", {"N000009", "N000009"}, DS_PROJECTS::MODE_INSERT), 1);
    EXPECT_EQ(projects.NOTESASARRAY(projects.FORMAT("fresh")), Names{"N000009"});
    EXPECT_EQ(projects.NOTEPROJECTS("N000009"), Names{key24("Fresh")});
    EXPECT_EQ(projects.NOTEPROJECTS("N000001"), Names{key24("My Project")});
    EXPECT_TRUE(projects.NOTEPROJECTS("N00000").empty());

    EXPECT_EQ(apptables::text(projects.ORDERINFO(xbase::DBOI_NAME)), "NOTECODE");
  }
  // The two deleted rows were reused before the table grew by the one "Fresh" row.
  EXPECT_EQ(recordsIn(data + "Projects.dbf"), 5u);
  EXPECT_EQ(sorted(apptables::liveRows(data + "Projects.dbf", {"PROJNAME", "NOTECODE"})),
            (Names{"Fresh|N000009", "My Project|N000001", "My Project|N000002", "My Project|N000004", "Other|"}));
}

TEST_F(DsProjectsTest, NamesDifferingInCaseOrBlanksAreOneProject) {
  apptables::makeProjects(
      data, {project("Book", ""), project("BOOK", "N000001"), project("Book", "N000002"), project("Apple", "N000003")});
  DS_PROJECTS projects;
  EXPECT_EQ(projects.FORMAT("  my project"), key24("MY PROJECT"));
  EXPECT_EQ(projects.FORMAT(std::string(30, 'a')), std::string(24, 'A'));
  const std::string book = projects.FORMAT("book ");
  EXPECT_EQ(sorted(projects.NOTESASARRAY(book)), (Names{"N000001", "N000002"}));
  // The list tells rows of different spelling apart; the names come in their upper-case order.
  EXPECT_EQ(projects.PROJECTSASARRAY(), (Names{"<NONE>", "Apple", "Book", "BOOK", "Book"}));

  // Renaming to a name that sorts after it still finds every row; blank and "<NONE>" are no names.
  EXPECT_EQ(projects.RENAMEGROUP("book", "Zebra"), 3);
  EXPECT_EQ(projects.PROJECTSASARRAY(), (Names{"<NONE>", "Apple", "Zebra"}));
  EXPECT_EQ(projects.RENAMEGROUP("zebra", "   "), 0);
  EXPECT_EQ(projects.RENAMEGROUP("zebra", "<NONE>"), 0);
  EXPECT_EQ(projects.RENAMEGROUP("Nobody", "Other"), 0);

  // Deleting listed notes keeps the project's own row; deleting without a list removes it all.
  EXPECT_TRUE(projects.DELETEGROUP("ZEBRA", {"N000002"}));
  EXPECT_EQ(sorted(projects.NOTESASARRAY(projects.FORMAT("Zebra"))), Names{"N000001"});
  EXPECT_EQ(projects.PROJECTSASARRAY(), (Names{"<NONE>", "Apple", "Zebra"}));
  EXPECT_TRUE(projects.DELETEGROUP("Zebra"));
  EXPECT_EQ(projects.PROJECTSASARRAY(), (Names{"<NONE>", "Apple"}));
  EXPECT_TRUE(projects.DELETEGROUP("Nobody"));
  EXPECT_TRUE(projects.DELETEGROUP("Apple"));
  EXPECT_EQ(projects.PROJECTSASARRAY(), Names{"<NONE>"});
}

TEST_F(DsProjectsTest, TheTableIsOpenedExclusively) {
  apptables::makeProjects(data, {});
  DS_PROJECTS projects;
  ASSERT_TRUE(projects.USED());
  EXPECT_EQ(projects.NAME(), "DS_PROJECTS");
  xbase::DBSERVER other(data + "Projects.dbf", true);
  EXPECT_FALSE(other.USED());
  DS_PROJECTS shared(data, true);
  EXPECT_FALSE(shared.USED());
}

}  // namespace
