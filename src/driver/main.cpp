#include "driver/commands.h"

int main() {
    runCommandLoop(stdin);
    return 0;
}
