#pragma once

#include <QCoro/QCoroTask>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavo::model {

// What the workspace answers for a text: highlight words by row, and the
// diff of the text against its base when one is set.
struct HighlightResult {
    std::vector<std::vector<uint32_t>> rows;
    std::vector<int64_t> addedLines;
    std::vector<int64_t> removedLines;
};

// The workspace went away while a request was outstanding.
class ScriptingWorkspaceClosedError : public std::runtime_error {
public:
    ScriptingWorkspaceClosedError() : std::runtime_error("The scripting workspace is closed") {}
};

// The analyser of scripts that code files send their text to. Answers come
// later, possibly out of order; a closed workspace answers with
// ScriptingWorkspaceClosedError. The script machine implements it.
class ScriptingWorkspace {
public:
    virtual ~ScriptingWorkspace() = default;
    virtual bool isClosed() const = 0;
    virtual QCoro::Task<HighlightResult> setScriptSource(std::string uniqueId,
                                                         std::string moduleName,
                                                         std::string source) = 0;
    virtual QCoro::Task<HighlightResult> setWGSLScriptSource(std::string uniqueId,
                                                             std::string moduleName,
                                                             std::string source) = 0;
    virtual QCoro::Task<HighlightResult> setKorvelSource(std::string uniqueId,
                                                         std::string moduleName,
                                                         std::string source) = 0;
    virtual QCoro::Task<HighlightResult> setDocumentSource(std::string uniqueId,
                                                           std::string moduleName,
                                                           std::string source,
                                                           std::string formatExtension,
                                                           std::string formatScriptId) = 0;
};

}  // namespace kavo::model
