// A program that returns at once: under Wine, what starting any Windows
// program costs, timed beside plexar.exe by bench/windows.sh so that the
// two can be told apart. Built as plexar is, by the same toolchain.

int main() { return 0; }
