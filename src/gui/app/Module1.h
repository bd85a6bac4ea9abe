#pragma once

// Start-up: the splash is painted, the main window is built behind it, then
// the splash closes and the main window shows. Returns the exit code.
namespace Module1 {
int main(int argc, char** argv);
}
