// Placeholder; filled in below.
int main() { return 0; }
