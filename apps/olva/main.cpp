#include <cstdio>

int main(int argc, char** argv) {
  std::printf("olva %s\n", OLVA_VERSION);
  return 0;
}
