#pragma once

class QByteArray;

namespace kavo::editor {

// Adds the certificates of PEM bytes to the process's default TLS configuration; returns
// how many were added.
int addTrustedCertificates(const QByteArray& pem);

}  // namespace kavo::editor
