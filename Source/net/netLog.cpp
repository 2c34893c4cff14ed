#include "Source/net/netLog.h"

namespace net {

netLog::netLog(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}

netLog::~netLog()
{
    if (file_) std::fclose(file_);
}

void netLog::write(const std::string& text)
{
    netCriticalSectionHolder hold(mutex_);
    if (!file_) return;
    std::string line;
    line.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') {
            line += "\r\n";
        } else if (c == '\r') {
            line += ' ';
        } else {
            line += c;
        }
    }
    pending_.push_back(std::move(line));
    for (const std::string& p : pending_) std::fwrite(p.data(), 1, p.size(), file_);
    std::fflush(file_);
    pending_.clear();
}

}  // namespace net
