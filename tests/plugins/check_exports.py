"""Each plug-in shows its host exactly the three entry points."""
import subprocess
import sys

EXPECTED = {"plugin_onLoad", "plugin_onTick", "plugin_onExit"}

failed = False
for path in sys.argv[1:]:
    listing = subprocess.run(["nm", "-D", "--defined-only", path],
                             capture_output=True, text=True, check=True).stdout
    names = {line.split()[-1] for line in listing.splitlines() if line.strip()}
    if names != EXPECTED:
        print(f"{path}: exports {sorted(names)}, expected {sorted(EXPECTED)}")
        failed = True
    else:
        print(f"{path}: exports only the three entry points")
sys.exit(1 if failed else 0)
