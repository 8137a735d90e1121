// Edits of a whole document content inside one history record, for the menu commands whose
// operation has no record of its own yet (rotations and flips).
#pragma once

#include <functional>
#include <string>

class CImgInf;
class CQuovoDoc;

// Opens a record named `name`, keeps the content for undo, runs `op`, marks the document
// modified, keeps the result for redo and commits. When `op` fails the record is cancelled
// and the content restored. Views are updated either way.
bool EditContent(CQuovoDoc& doc, const std::string& name, const std::function<bool(CImgInf&)>& op);
