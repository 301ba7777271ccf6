talk T {
	{ "`{function F { return `{{{ ((( [[[ "open
