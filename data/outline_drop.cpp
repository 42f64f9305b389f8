/*
 * Turns the two ends of a drag into a decision from names and titles alone, without touching
 * tables or the tree. outlineDropEnd and panelNoteDropEnd describe an end; decideDrop tests the
 * pair in a fixed order and leaves the action at None when nothing applies.
 */
#include "data/outline_drop.h"

#include "platform/runtime/cp1252.h"
#include "data/ds_outlines.h"  // last: the table header withdraws the C library's EOF macro

namespace data {
namespace {

bool in(const OutlineDropEnd& end, const char* section) { return end.sectionName == section; }

bool inArchivesOrFragments(const OutlineDropEnd& end) {
  return in(end, DS_OUTLINES::ARCHIVES) || in(end, DS_OUTLINES::FRAGMENTS);
}

}  // namespace

OutlineDropEnd outlineDropEnd(const std::vector<TreeNode>& path) {
  OutlineDropEnd end;
  if (path.empty()) {
    end.root = true;
    return end;
  }
  end.sectionName = path.front().child;
  end.sectionTitle = path.front().title;
  end.section = path.size() == 1;
  // For a path of section, outline and branch, the outline is the second node; an outline's own
  // path ends at that node, and a section's path has none.
  if (path.size() > 1) {
    end.outlineName = path[1].child;
    end.outlineTitle = path[1].title;
  }
  end.note = path.back().isNote();
  return end;
}

OutlineDropEnd panelNoteDropEnd() {
  OutlineDropEnd end;
  end.listNote = true;
  return end;
}

OutlineDrop decideDrop(const OutlineDropEnd& source, const OutlineDropEnd& target) {
  OutlineDrop drop;
  using Action = OutlineDropAction;
  if (target.root || source.root || source.section) return drop;
  drop.onTargetParent = target.note;

  // Settled before the section rules: a panel note has no section name, so on an Archives target
  // it would otherwise be taken for an outline to archive.
  if (source.listNote) {
    if (!target.section) drop.action = Action::AddNote;
    return drop;
  }
  const std::string outline = runtime::Cp1252::upper(source.outlineTitle);
  if (in(target, DS_OUTLINES::ARCHIVES)) {
    if (!inArchivesOrFragments(source)) {
      drop.action = Action::Archive;
      drop.question = "Archive " + outline + "?";
      drop.select = OutlineDropSelect::Root;
      drop.expand = true;
    }
  } else if (in(source, DS_OUTLINES::ARCHIVES)) {
    if (!in(target, DS_OUTLINES::FRAGMENTS)) {
      drop.action = Action::Reinstate;
      drop.question = "Reinstate " + outline + " from Archives into " + target.sectionTitle + "?";
      drop.expand = true;
    }
  } else if (in(target, DS_OUTLINES::FRAGMENTS)) {
    if (!inArchivesOrFragments(source)) {
      drop.action = Action::CopyToFragments;
      drop.select = OutlineDropSelect::Source;
    }
  } else if (in(source, DS_OUTLINES::FRAGMENTS)) {
    if (!target.section) drop.action = Action::CopyInto;
  } else if (source.sectionName == target.sectionName && source.outlineName == target.outlineName) {
    // A section as target has an empty outlineName, so an item dropped onto its own section does
    // not come here; the user is asked instead.
    drop.action = Action::Move;
  } else {
    drop.action = Action::AskMoveOrCopy;
  }
  return drop;
}

}  // namespace data
