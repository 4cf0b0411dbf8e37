#include <cstdio>
int main() { std::puts("pressel-cli"); return 0; }
