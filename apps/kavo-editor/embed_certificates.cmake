# Writes a C++ source holding the certificate files' bytes: -DOUTPUT, -DSOURCE_DIR and
# -DFILES ("asset path=file name" entries).
set(body "")
string(REPLACE "|" ";" FILES "${FILES}")
foreach(entry ${FILES})
  string(REPLACE "=" ";" parts ${entry})
  list(GET parts 0 asset)
  list(GET parts 1 file)
  file(READ ${SOURCE_DIR}/${file} pem)
  string(APPEND body "        {\"${asset}\", R\"PEM(${pem})PEM\"},\n")
endforeach()
file(WRITE ${OUTPUT} "// Generated at build time from the system's root certificates.\n#include \"startup.hpp\"\n\nnamespace kavo::editor {\n\nconst std::vector<std::pair<std::string, std::string>>& bundledCertificates() {\n    static const std::vector<std::pair<std::string, std::string>> certificates = {\n${body}    };\n    return certificates;\n}\n\n}  // namespace kavo::editor\n")
