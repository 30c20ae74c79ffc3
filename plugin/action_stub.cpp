// Keeps the action library non-empty while connectors are added.
