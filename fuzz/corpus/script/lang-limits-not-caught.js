try { while (1) {} } catch (e) { caught = 1; } finally { fin = 1; }
