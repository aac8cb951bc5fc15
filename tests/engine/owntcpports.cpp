/*
 * Finds the local ports of this process's TCP connections to one server port by joining two /proc
 * views. The links under /proc/self/fd give the inodes of the sockets the process holds, and the
 * rows of /proc/self/net/tcp and tcp6 give each socket's addresses and inode. A row counts only
 * when its remote port matches and its inode is one of the process's own, because the net tables
 * can also list the sockets of other processes.
 */
#include "owntcpports.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The inodes of the sockets this process holds open.
std::set<unsigned long> OwnSocketInodes()
{
    std::set<unsigned long> inodes;
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return inodes;
    // readdir also yields "." and "..", whose readlink fails, so the length check drops them.
    while (const dirent *entry = readdir(fds)) {
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        // readlink writes no terminator, so the buffer starts zeroed and readlink may fill at most
        // all but its last byte, which leaves a C string for sscanf.
        char target[64] = {};
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        unsigned long inode = 0;
        // Only links of the form socket:[N] match. Pipes and files fail the scan and are skipped.
        if (length > 0 && std::sscanf(target, "socket:[%lu]", &inode) == 1)
            inodes.insert(inode);
    }
    closedir(fds);
    return inodes;
}

// "0100007F:9C40" -> 0x9C40
int PortOf(const std::string &address)
{
    const auto colon = address.rfind(':');
    // The port is the hex after the last colon: "0100007F:1F90" gives 8080. Text without a colon
    // gives -1, which matches no server port.
    return colon == std::string::npos ? -1 : int(std::stoul(address.substr(colon + 1), nullptr, 16));
}

}  // namespace

std::vector<int> OwnTcpClientPorts(int serverPort)
{
    const std::set<unsigned long> inodes = OwnSocketInodes();
    std::vector<int> ports;
    // A table that cannot be opened gives a failed stream, so its loop reads nothing.
    for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        std::ifstream file(table);
        std::string line;
        std::getline(file, line);  // column titles
        while (std::getline(file, line)) {
            // sl local rem st queues timer retransmits uid timeout inode ...
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long inode = 0;
            // The inode is the tenth column. Rows that do not yield all ten fields are skipped.
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
                continue;
            // Every matching connection adds its port, in table order, IPv4 first.
            if (PortOf(remote) == serverPort && inodes.count(inode) > 0)
                ports.push_back(PortOf(local));
        }
    }
    return ports;
}
