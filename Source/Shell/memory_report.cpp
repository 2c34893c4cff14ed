#include "Source/Shell/memory_report.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/win32/debug_output.h"
#include "platform/win32/path.h"

namespace {
// The open report file; the C run-time closes it at process end.
std::FILE* report_file = nullptr;
}  // namespace

void report_line(const char* format, ...)
{
    char text[8192];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (report_file != nullptr)
        std::fputs(text, report_file);
    else
        win32::OutputDebugStringA(text);
}

void write_memory_report(const char* file_name)
{
    if (report_file != nullptr) std::fclose(report_file);
    report_file = nullptr;
    if (file_name != nullptr) {
        const std::string path = win32::resolve_path(file_name);
        // A drive-letter path names a folder this system does not have.
        const bool drive_letter = path.size() >= 2 && path[1] == ':';
        if (!drive_letter) report_file = std::fopen(path.c_str(), "w");
    }
    report_line("- Memory dump -----------------------------\n");
    report_line(" Memory manager disabled\n");
    report_line("-------------------------------------------\n");
}

void exit_report()
{
    write_memory_report(nullptr);
    write_memory_report("c:\\scratch\\mem.txt");
}
