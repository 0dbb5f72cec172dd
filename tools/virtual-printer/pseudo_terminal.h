#pragma once

#include <cstddef>
#include <string>

namespace vprinter {

// A fresh pseudo-terminal whose slave side plays the printer's serial port. The printer keeps a
// handle to the slave itself so the line survives clients opening and closing the port.
class PseudoTerminal {
public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int Master() const { return master_; }
    const std::string& SlavePath() const { return slave_path_; }
    // Stops holding the slave side open, so that the master sees a hang-up as soon as the client
    // closes the port.
    void LetGo();
    // The line speed the client last set on its side, in baud; 0 when it is not a standard one.
    unsigned ClientLineSpeed() const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slave_path_;
};

// A symbolic link to the slave side, under the name a client expects (a COM port's device).
class PortLink {
public:
    PortLink() = default;
    ~PortLink();
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;

    // Replaces an old symbolic link at `path`, but never another kind of file. Throws
    // std::runtime_error.
    void Create(const std::string& path, const std::string& target);
    // Removes the link if it still points where it was made to.
    void Remove();

private:
    std::string path_;
    std::string target_;
};

}  // namespace vprinter
