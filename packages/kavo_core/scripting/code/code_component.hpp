#pragma once

#include <memory>

#include "kavo_core/generated/code_component_base.hpp"
#include "kavo_core/scripting/code/code_object.hpp"

namespace kavo::model {

class CodeFile;

// An object of a code file that names its file by codeFileId: lines, local
// cursors and the diff.
class CodeComponent : public CodeComponentBase, public CodeObject {
public:
    CodeFile* codeFile() const;
    // Registers with the new file (and leaves the old one); sets codeFileId.
    void setCodeFile(CodeFile* file);
    // Forgets the file without touching codeFileId (the file went away).
    void detachCodeFile() { codeFile_.reset(); }

    // The file's id; while the file itself is being removed, the file's own
    // journal, so that undoing the removal brings the lines back with it.
    core::Id journalId() const override;
    void onAddedDirty() override;
    bool validate() override { return codeFile() != nullptr; }
    void onRemoved() override;

protected:
    void codeFileIdChanged(const core::Id& from, const core::Id& to) override;

private:
    std::weak_ptr<CodeFile> codeFile_;
};

}  // namespace kavo::model
