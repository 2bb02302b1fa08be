// Placeholder until the console probe lands.
int main() { return 0; }
