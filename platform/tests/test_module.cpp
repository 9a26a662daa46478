// A module the loader tests open by plain name.
extern "C" int vyPlatformTestAnswer() { return 42; }
