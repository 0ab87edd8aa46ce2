@echo off
"%~dp0plexar.exe" --ask
if errorlevel 1 pause
