function later() {
  switch (x) { case 1 break; }
}
try { } catch { }
